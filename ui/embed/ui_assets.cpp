/*
 * Finds embedded pages by path: the raw table is turned once, on first use, into a vector sorted
 * by path, which lookups binary-search and the listing functions expose as a begin/end range.
 */
#include "ui_assets.hpp"

#include <algorithm>
#include <vector>

#include "embedded_files.hpp"

namespace brightfold {

namespace {

const std::vector<UiAsset>& assets() {
    static const std::vector<UiAsset> table = [] {
        std::vector<UiAsset> out;
        out.reserve(kEmbeddedFileCount);
        for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
            const EmbeddedFile& f = kEmbeddedFiles[i];
            // The views point into the embedded data; no body is copied.
            out.push_back(UiAsset{f.path, f.mime,
                                  std::string_view(reinterpret_cast<const char*>(f.data), f.size)});
        }
        // findUiAsset's binary search relies on this order.
        std::sort(out.begin(), out.end(),
                  [](const UiAsset& a, const UiAsset& b) { return a.path < b.path; });
        return out;
    }();
    return table;
}

}  // namespace

const UiAsset* findUiAsset(std::string_view path) {
    const auto cut = path.find_first_of("?#");
    if (cut != std::string_view::npos) path = path.substr(0, cut);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto& table = assets();
    auto it = std::lower_bound(table.begin(), table.end(), path,
                               [](const UiAsset& a, std::string_view p) { return a.path < p; });
    // lower_bound gives the first path not below the one asked for, which may be a different one.
    if (it == table.end() || it->path != path) return nullptr;
    return &*it;
}

const UiAsset* uiAssetsBegin() { return assets().data(); }
const UiAsset* uiAssetsEnd() { return assets().data() + assets().size(); }

}  // namespace brightfold
