#include "app/store/store_banner.hpp"

#include "app/store/store.hpp"

namespace brightfold {

std::optional<StoreBanner> storeBanner(const DocumentStore& store) {
    if (!store.loadProblem()) return std::nullopt;
    StoreBanner banner;
    banner.message = *store.loadProblem();
    if (store.keptAsidePath()) {
        banner.title = "Your data file was damaged";
        banner.keptAt = *store.keptAsidePath();
        banner.revealLabel = "Show in File Manager";
    } else {
        banner.title = "Your data cannot be saved";
    }
    return banner;
}

}  // namespace brightfold
