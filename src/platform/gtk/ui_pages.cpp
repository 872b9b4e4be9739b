// Page files from the UI build embedded in the executable. A build without the
// UI (its toolchain missing) still runs: it shows a short page that says so.
#include "platform/gtk/ui_pages.hpp"

#ifdef BRIGHTFOLD_HAVE_UI_ASSETS
#include "ui_assets.hpp"
#endif

namespace brightfold::gtk {

std::optional<PageAsset> findPageAsset(std::string_view path) {
#ifdef BRIGHTFOLD_HAVE_UI_ASSETS
    if (const brightfold::UiAsset* asset = brightfold::findUiAsset(path)) {
        return PageAsset{asset->mime, asset->body};
    }
    return std::nullopt;
#else
    static constexpr std::string_view kMissing =
        "<!doctype html><meta charset=utf-8><title>Brightfold</title>"
        "<p style='font:14px sans-serif;padding:2em'>This build of Brightfold has no pages: "
        "build the UI (npm ci in ui/) and rebuild.</p>";
    if (path == "index.html" || path == "popover.html") return PageAsset{"text/html", kMissing};
    return std::nullopt;
#endif
}

}  // namespace brightfold::gtk
