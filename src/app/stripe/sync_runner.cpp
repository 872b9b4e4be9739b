/*
 * Runs one Stripe sync at a time, from the decision to start until the outcome is saved. When no
 * sync is due, syncStripe reports success at once; otherwise one callback fetches a snapshot and a
 * second merges it into the current document, stamps the sync time and saves. The callbacks pass
 * the result through `fetched`, and running_ stays set until the second has finished its work.
 */
#include "app/stripe/sync_runner.hpp"

#include <memory>

#include "app/ports/platform.hpp"
#include "app/ports/stripe.hpp"
#include "app/store/store.hpp"
#include "app/stripe/stripe_error.hpp"
#include "app/stripe/stripe_fetch.hpp"
#include "core/dates.hpp"
#include "core/revenue.hpp"
#include "core/stripe_merge.hpp"

namespace brightfold {

void StripeSyncRunnerImpl::syncStripe(bool force, std::function<void(Status)> done) {
    auto finish = [&done](Status s) {
        if (done) done(std::move(s));
    };
    DocumentStore& store = ctx_.store;
    if (!store.ready() || !store.doc().settings.stripeConnected || running_ || !ctx_.stripeRelay) {
        return finish(Status::success());
    }
    const Settings& settings = store.doc().settings;
    if (!force) {
        if (!settings.stripeAutoSync) return finish(Status::success());
        if (settings.stripeLastSyncAt) {
            auto last = parseDate(*settings.stripeLastSyncAt);
            // A last sync 240000 ms ago is under the 300000 ms interval and skips this one. A
            // stored time that does not parse does not hold the sync back.
            if (last && ctx_.platform.now() - *last < kSyncIntervalMs)
                return finish(Status::success());
        }
    }

    running_ = true;
    // Copied because the fetch runs off the main loop and the document, with its settings, may be
    // replaced meanwhile.
    const std::string currency = settings.currency;
    const std::optional<std::string> since = settings.stripeLastSyncAt;
    // Starts out as a failure, so the second callback finds an error, not an empty snapshot, if
    // the fetch never assigned a result.
    auto fetched = std::make_shared<Result<StripeSnapshot>>(fail("The sync did not run"));
    ctx_.stripeRelay->runSeries(
        [fetched, currency, since](const StripeGet& get) {
            *fetched = fetchStripeSnapshot(get, currency, since);
        },
        [this, fetched, force, done = std::move(done)] {
            Status outcome = Status::success();
            DocumentStore& store = ctx_.store;
            // The document may have been reloaded meanwhile: work on the current one.
            DataDocument& doc = store.doc();
            std::optional<Error> failure;
            if (fetched->ok()) {
                const TimeMs now = ctx_.platform.now();
                const std::vector<std::string> excluded =
                    doc.stripeExcluded.value_or(std::vector<std::string>{});
                SyncSummary summary = mergeStripeSnapshot(doc, fetched->value(), {}, excluded, now);
                // The sync time and message move only with a stored sync.
                const std::optional<std::string> lastSyncAt = doc.settings.stripeLastSyncAt;
                const std::optional<std::string> lastSyncError = doc.settings.stripeLastSyncError;
                doc.settings.stripeLastSyncAt = timestampString(now);
                doc.settings.stripeLastSyncError.reset();
                const double mrr = totalMrr(doc.incomes, now);
                // With three notes the first two become history entries here and the third goes to
                // save below. Writing i + 1 < size keeps an empty list from wrapping round, as
                // size() - 1 would.
                for (std::size_t i = 0; i + 1 < summary.notes.size(); ++i)
                    doc.history.push_back(
                        HistoryEntry{timestampString(now), mrr, summary.notes[i], Json::object()});
                std::optional<std::string> last;
                if (!summary.notes.empty()) last = summary.notes.back();
                Status saved = store.save(last);
                // The old sync time is put back, or the interval check would hold off the next
                // unforced sync after one that was not stored.
                if (!saved) {
                    failure = fail(ErrorKind::storage, saved.error());
                    doc.settings.stripeLastSyncAt = lastSyncAt;
                    doc.settings.stripeLastSyncError = lastSyncError;
                }
            } else {
                failure = fetched->failure();
            }
            if (failure) {
                // The two key errors are recorded even for an unforced sync, as the user has to
                // act on them. Other failures of an unforced sync leave the earlier text as it
                // was.
                if (failure->code == kStripeKeyRejected) {
                    doc.settings.stripeLastSyncError = kKeyRejectedText;
                } else if (failure->code == kStripePermissionMissing) {
                    doc.settings.stripeLastSyncError = kMissingPermissionPrefix + failure->message;
                } else if (force) {
                    doc.settings.stripeLastSyncError = failure->message;
                }
                if (doc.settings.stripeLastSyncError) (void)store.save(std::nullopt);
                // The caller of an unforced sync gets success even after a failure.
                if (force) outcome = *failure;
            }
            // Cleared before done is called, so that the callback can itself start another sync.
            running_ = false;
            if (done) done(std::move(outcome));
        });
}

std::unique_ptr<StripeSyncRunner> makeStripeSyncRunner(AppContext& ctx) {
    return std::make_unique<StripeSyncRunnerImpl>(ctx);
}

}  // namespace brightfold
