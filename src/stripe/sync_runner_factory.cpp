/*
 * Builds the concrete sync runner, so callers need only its base type.
 */
#include "app/stripe/sync_runner.hpp"
#include "stripe/adapters.hpp"

namespace brightfold {

std::unique_ptr<StripeSyncRunner> makeStripeSyncRunner(AppContext& ctx) {
    return std::make_unique<StripeSyncRunnerImpl>(ctx);
}

}  // namespace brightfold
