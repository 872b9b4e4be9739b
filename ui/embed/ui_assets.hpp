// The built pages (ui/dist) embedded in the executable: both HTML pages and
// their hashed script, style and image assets.
#pragma once

#include <cstddef>
#include <string_view>

namespace brightfold {

struct UiAsset {
    std::string_view path;  // relative to the page root: "index.html", "assets/index-abc.js"
    std::string_view mime;  // "text/html; charset=utf-8", "text/javascript; charset=utf-8", ...
    std::string_view body;
};

// The asset at `path` ("popover.html" or "/popover.html"; a query or fragment
// is not part of the path), or nullptr when there is none.
const UiAsset* findUiAsset(std::string_view path);

// Every embedded asset, for listings and tests.
const UiAsset* uiAssetsBegin();
const UiAsset* uiAssetsEnd();

}  // namespace brightfold
