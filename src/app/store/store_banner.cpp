/*
 * Turns the trouble the store reports into at most one banner. A copy kept aside while running
 * wins over a load problem, and with neither there is no banner.
 */
#include "app/store/store_banner.hpp"

#include "app/store/store.hpp"

namespace brightfold {

std::optional<StoreBanner> storeBanner(const DocumentStore& store) {
    // What happened while running is newer than what open() found.
    if (const auto& kept = store.keptWhileRunning()) {
        StoreBanner banner;
        banner.title = kept->why == KeptCopy::Why::damaged
                           ? "Your data file was damaged"
                           : "Your data file was changed outside Brightfold";
        banner.message = kept->message;
        banner.keptAt = kept->path;
        banner.revealLabel = "Show in File Manager";
        return banner;
    }
    if (!store.loadProblem()) return std::nullopt;
    StoreBanner banner;
    banner.message = *store.loadProblem();
    // Without a kept copy there is no path to show, so keptAt and revealLabel stay unset and the
    // title speaks of saving instead.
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
