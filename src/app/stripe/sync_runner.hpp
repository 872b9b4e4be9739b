// The Stripe sync runner: decides whether a sync may run now, fetches off the
// main loop, merges into the document that is current when the fetch ends,
// records the outcome in the settings and saves.
#pragma once

#include <memory>

#include "app/context.hpp"
#include "app/ports/stripe_sync.hpp"

namespace brightfold {

// Texts stored in settings.stripeLastSyncError.
inline constexpr const char* kKeyRejectedText =
    "Stripe key rejected \xE2\x80\x94 reconnect in Settings";
inline constexpr const char* kMissingPermissionPrefix = "Stripe key is missing a permission: ";
// Unforced syncs wait this long after the last successful one.
inline constexpr double kSyncIntervalMs = 300000;

class StripeSyncRunnerImpl final : public StripeSyncRunner {
public:
    explicit StripeSyncRunnerImpl(AppContext& ctx) : ctx_(ctx) {}
    void syncStripe(bool force, std::function<void(Status)> done) override;
    bool running() const override { return running_; }

private:
    AppContext& ctx_;
    bool running_ = false;
};

// The sync runner over ctx.keyStore / ctx.stripeRelay / ctx.store.
std::unique_ptr<StripeSyncRunner> makeStripeSyncRunner(AppContext& ctx);

}  // namespace brightfold
