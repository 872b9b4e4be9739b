// The embedded page files, looked up by their path relative to the page root
// ("index.html", "assets/index-1a2b.js").
#pragma once

#include <optional>
#include <string_view>

namespace brightfold::gtk {

struct PageAsset {
    std::string_view mime;
    std::string_view body;
};

std::optional<PageAsset> findPageAsset(std::string_view path);

}  // namespace brightfold::gtk
