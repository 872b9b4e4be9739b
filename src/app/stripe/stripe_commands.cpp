// The Stripe commands of the bridge: the key commands, the request relay, the
// connect dialog's flow, disconnection, "Sync now" and the sync status. The
// key goes in through stripe_set_key / stripe_connect_begin and never comes
// back out.
#include <memory>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/view_common.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/ports/stripe.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/store/store.hpp"
#include "app/stripe/connection.hpp"
#include "app/stripe/stripe_error.hpp"
#include "app/stripe/stripe_fetch.hpp"

namespace brightfold {
namespace {

constexpr const char* kDashboardKeyPage =
    "https://dashboard.stripe.com/apikeys/create?name=Brightfold";
constexpr const char* kUnavailable = "Stripe is not available in this build";

// The key, request and sync commands answer a failure as "status|message".
Error relayed(const Error& error) { return reworded(error, stripeReplyText(error)); }

// The connect dialog's state between its steps.
struct ConnectSession {
    // Set by stripe_connect_begin before the series starts and cleared when it completes;
    // meanwhile a second begin is refused.
    bool busy = false;
    bool cancelled = false;                  // closed while the key was being checked
    // stripe_connect_apply moves it out, and cancel, disconnect and a new begin reset it, so one
    // check feeds at most one import.
    std::optional<StripeSnapshot> snapshot;  // set in the preview step (key stored)
    // Written together with snapshot and read only while that is set. This is the masked label;
    // the session does not hold the key itself.
    std::string keyLabel;
    bool testMode = false;
};

// Stores the trimmed key after the restricted-key check.
Status storeKey(KeyStore& keys, const std::string& key) {
    // Trims here as well, because stripe_set_key hands over its argument as it came. A key refused
    // below does not reach the store, so the refusal itself replaces nothing.
    const std::string trimmed = trimKey(key);
    if (trimmed.size() < 8 || !isRestrictedKey(trimmed))
        return fail(ErrorKind::invalid, restrictedKeyMessage());
    Status stored = keys.store(trimmed);
    if (!stored) return stored.failure();
    return Status::success();
}

// Reads an optional list of [name, value] string pairs, keeping their order. One bad pair refuses
// the whole query: in [["limit", "1"], ["limit", 1]] the second value is a number, so nothing is
// sent.
Result<StripeQuery> queryArg(const Json& args) {
    StripeQuery query;
    auto it = args.find("query");
    // Absent and null both mean a request without parameters, not an error.
    if (it == args.end() || it->is_null()) return query;
    if (!it->is_array()) return fail(ErrorKind::invalid, "invalid query");
    for (const Json& pair : *it) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            return fail(ErrorKind::invalid, "invalid query");
        query.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
    return query;
}

Json statusJson(AppContext& ctx) {
    const Settings& s = ctx.store.doc().settings;
    Json out = Json::object();
    // Without a sync service this is false, and the remaining fields still come from the
    // document's settings.
    out["running"] = ctx.stripeSync && ctx.stripeSync->running();
    out["connected"] = s.stripeConnected;
    out["autoSync"] = s.stripeAutoSync;
    // An unset value goes out as null, so the page finds the same keys whether Stripe is connected
    // or not.
    out["accountLabel"] = s.stripeAccountLabel ? Json(*s.stripeAccountLabel) : Json();
    out["testMode"] = s.stripeTestMode.value_or(false);
    out["lastSyncAt"] = s.stripeLastSyncAt ? Json(*s.stripeLastSyncAt) : Json();
    out["lastSyncError"] = s.stripeLastSyncError ? Json(*s.stripeLastSyncError) : Json();
    return out;
}

// The handlers keep a reference to ctx, so the context has to outlive the table. The optional
// services are tested inside each handler, at call time, not when the command is registered.
void registerKeyCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<NoArgs, bool>("stripe_has_key", [&ctx](const Json&) -> Result<bool> {
        if (!ctx.keyStore) return false;
        auto key = ctx.keyStore->read();
        // A failed read answers false, just like an empty store; this command reports no error of
        // its own.
        return key.ok() && key.value().has_value();
    });
    table.addSyncRaw<StripeKeyArgs, std::nullptr_t>(
        "stripe_set_key", [&ctx](const Json& args) -> Result<std::nullptr_t> {
            auto key = stringArg(args, "key");
            if (!key) return relayed(fail(ErrorKind::invalid, key.error()));
            if (!ctx.keyStore) return relayed(fail(ErrorKind::unavailable, kUnavailable));
            Status stored = storeKey(*ctx.keyStore, key.value());
            if (!stored) return relayed(stored.failure());
            return nullptr;
        });
    table.addSyncRaw<NoArgs, std::nullptr_t>(
        "stripe_clear_key", [&ctx](const Json&) -> Result<std::nullptr_t> {
            if (!ctx.keyStore) return relayed(fail(ErrorKind::unavailable, kUnavailable));
            Status cleared = ctx.keyStore->clear();
            if (!cleared) return relayed(cleared.failure());
            return nullptr;
        });
    table.addSyncRaw<NoArgs, std::nullptr_t>(
        "stripe_open_dashboard", [&ctx](const Json&) -> Result<std::nullptr_t> {
            Status opened = ctx.platform.openUrl(kDashboardKeyPage);
            if (!opened) return fail(opened.error());
            return nullptr;
        });
    // Answers later, from the relay's callback, which is why reply is copied into it. The
    // arguments are checked before the relay, so a malformed request reports its own mistake even
    // when Stripe is unavailable.
    table.addRaw<Json, Json>("stripe_request", [&ctx](const Json& args, CommandReply reply) {
        auto path = stringArg(args, "path");
        if (!path) return reply(relayed(fail(ErrorKind::invalid, path.error())));
        auto query = queryArg(args);
        if (!query) return reply(relayed(query.failure()));
        if (!ctx.stripeRelay) return reply(relayed(fail(ErrorKind::unavailable, kUnavailable)));
        ctx.stripeRelay->request(path.value(), std::move(query).value(),
                                 [reply](Result<std::string> body) {
                                     if (!body) return reply(relayed(body.failure()));
                                     // The body travels as one JSON string; it is not parsed here.
                                     reply(Json(std::move(body).value()));
                                 });
    });
}

void registerConnectCommands(CommandTable& table, AppContext& ctx) {
    // One session shared by the handlers below. Each that needs it copies the pointer, which keeps
    // the state alive after this function returns and while a check is still running.
    auto session = std::make_shared<ConnectSession>();

    table.addSyncRaw<StripeKeyArgs, KeyCheck>("stripe_key_check",
                                              [](const Json& args) -> Result<KeyCheck> {
                                                  auto key = stringArg(args, "key");
                                                  if (!key) return fail(key.error());
                                                  return checkKey(key.value());
                                              });

    // Key step: store the key, prove it works, read the account and answer
    // with the preview. On any failure the key is removed again and the
    // reply is the failure's message.
    table.addRaw<StripeKeyArgs, ConnectPreview>(
        "stripe_connect_begin", [&ctx, session](const Json& args, CommandReply reply) {
            auto key = stringArg(args, "key");
            if (!key) return reply(fail(key.error()));
            if (!ctx.keyStore || !ctx.stripeRelay)
                return reply(fail(ErrorKind::unavailable, kUnavailable));
            // Has to come before storeKey: storing a second key now would replace the one the
            // running check is about.
            if (session->busy) return reply(fail("Already checking a key"));
            const std::string trimmed = trimKey(key.value());
            Status stored = storeKey(*ctx.keyStore, trimmed);
            if (!stored) {
                (void)ctx.keyStore->clear();
                return reply(stored.failure());
            }
            session->busy = true;
            // Clears a cancel left from an earlier check, which would otherwise discard this one's
            // result.
            session->cancelled = false;
            session->snapshot.reset();
            // Copied up front, so the series works without touching the document.
            const std::string currency = ctx.store.doc().settings.currency;
            // Shared by the two callbacks: the first fills it, the second reads it. It starts as a
            // failure, so a completion without a filled result ends in an error, not in an empty
            // preview.
            auto fetched =
                std::make_shared<Result<StripeSnapshot>>(fail("The connection check did not run"));
            ctx.stripeRelay->runSeries(
                [fetched, currency](const StripeGet& get) {
                    // A request for a single subscription tries the key first. If it fails, its
                    // error becomes the answer and the full fetch is skipped.
                    auto test = stripeRequest(get, "subscriptions", {{"limit", "1"}});
                    if (!test) {
                        *fetched = fail(test.error());
                        return;
                    }
                    *fetched = fetchStripeSnapshot(get, currency, std::nullopt);
                },
                [&ctx, session, fetched, reply, label = maskStripeKey(trimmed),
                 testMode = isTestModeKey(trimmed)] {
                    // Cleared before the outcome is looked at, so that success, failure and cancel
                    // all let the next check start.
                    session->busy = false;
                    // A cancel wins over the outcome: even a complete snapshot is dropped and the
                    // reply is "Cancelled". The key goes in both cases, because
                    // stripe_connect_begin stored it before the check.
                    if (session->cancelled || !fetched->ok()) {
                        (void)ctx.keyStore->clear();
                        if (session->cancelled) return reply(fail("Cancelled"));
                        return reply(fetched->failure());
                    }
                    // From here the preview step is open: the key stays stored, and the session
                    // waits for either apply or cancel. The reply is built from the session's
                    // copy, so the rows shown are the ones apply will import.
                    session->snapshot = std::move(*fetched).value();
                    session->keyLabel = label;
                    session->testMode = testMode;
                    reply(
                        Json(connectPreview(ctx.store.doc(), *session->snapshot, label, testMode)));
                });
        });

    // Only formats text from its arguments, touching neither session nor document, so it can be
    // asked again after each change of choice.
    table.addSyncRaw<ConnectButtonArgs, std::string>(
        "stripe_connect_button", [](const Json& args) -> Result<std::string> {
            auto included = numberArg(args, "included");
            auto payments = boolArg(args, "importPayments");
            auto charges = numberArg(args, "chargeCount");
            if (!included) return fail(included.error());
            if (!payments) return fail(payments.error());
            if (!charges) return fail(charges.error());
            return importButtonText(static_cast<long>(included.value()), payments.value(),
                                    static_cast<long>(charges.value()));
        });

    table.addSyncRaw<ConnectApplyArgs, SaveReply>(
        "stripe_connect_apply", [&ctx, session](const Json& args) -> Result<SaveReply> {
            if (!session->snapshot) return fail("Nothing to import: connect again");
            // An absent importPayments means true, the same assumption connectPreview makes for
            // its button text.
            auto payments = args.contains("importPayments") ? boolArg(args, "importPayments")
                                                            : Result<bool>(true);
            // Tested before the snapshot is taken, so a bad argument leaves the preview in place
            // for another try.
            if (!payments) return fail(payments.error());
            DataDocument& doc = ctx.store.doc();
            ConnectResult result;
            result.snapshot = std::move(*session->snapshot);
            // Needed after the move: a moved-from optional still counts as set, so a second apply
            // would get past the test above with an emptied snapshot.
            session->snapshot.reset();
            result.keyLabel = session->keyLabel;
            result.testMode = session->testMode;
            // Fills result.links and result.excluded, which connectStripe reads next, so the order
            // matters. Without choices the empty list includes each subscription with its
            // preselected link.
            applyChoices(doc, result, args.contains("choices") ? args.at("choices") : Json::array(),
                         payments.value());
            const std::string note = connectStripe(doc, result, ctx.platform.now());
            // When the write fails the error is returned, but the document in memory stays
            // connected and merged, and the snapshot is already used up.
            Status saved = ctx.store.save(note);
            if (!saved) return fail(saved.error());
            return SaveReply{note};
        });

    // Closing the dialog: in the preview step the key is already stored and
    // goes again; while a check runs, its result is dropped and the key too.
    table.addSyncRaw<NoArgs, std::nullptr_t>(
        "stripe_connect_cancel", [&ctx, session](const Json&) -> Result<std::nullptr_t> {
            // busy and snapshot are not set at the same time. During a check only the flag is
            // raised here, and the completion callback of stripe_connect_begin removes the key.
            if (session->busy) session->cancelled = true;
            // The snapshot test protects a finished connection: apply has reset it by then, so a
            // cancel that arrives afterwards leaves the stored key alone.
            if (session->snapshot && ctx.keyStore) (void)ctx.keyStore->clear();
            session->snapshot.reset();
            return nullptr;
        });

    table.addSyncRaw<DisconnectArgs, std::nullptr_t>(
        "stripe_disconnect", [&ctx, session](const Json& args) -> Result<std::nullptr_t> {
            auto remove = boolArg(args, "removeImported");
            if (!remove) return fail(remove.error());
            if (ctx.keyStore) (void)ctx.keyStore->clear();
            // Drops an open preview too, so it cannot be applied after its key has gone; apply
            // then answers that there is nothing to import.
            session->snapshot.reset();
            disconnectStripe(ctx.store.doc(), remove.value());
            // As with apply, a failed write is reported while the disconnected state stays in
            // memory.
            Status saved = ctx.store.save(std::string(kDisconnectedNote));
            if (!saved) return fail(saved.error());
            return nullptr;
        });
}

void registerSyncCommands(CommandTable& table, AppContext& ctx) {
    table.addRaw<NoArgs, std::nullptr_t>("stripe_sync_now",
                                         [&ctx](const Json&, CommandReply reply) {
                                             // Without a sync service the command still succeeds
                                             // with null, unlike the key commands, which answer
                                             // that Stripe is unavailable.
                                             if (!ctx.stripeSync) return reply(Json());
                                             // The reply waits for the sync's callback, so the
                                             // page hears of success or failure only once the sync
                                             // reports back.
                                             ctx.stripeSync->syncStripe(true, [reply](Status s) {
                                                 if (!s) return reply(relayed(s.failure()));
                                                 reply(Json());
                                             });
                                         });
    table.addSyncRaw<NoArgs, Json>("stripe_status",
                                   [&ctx](const Json&) -> Result<Json> { return statusJson(ctx); });
}

}  // namespace

// Only adds handlers to the table. The connect session is created here, once per registration, and
// starts idle with no preview.
void registerStripeCommands(CommandTable& table, AppContext& ctx) {
    registerKeyCommands(table, ctx);
    registerConnectCommands(table, ctx);
    registerSyncCommands(table, ctx);
}

}  // namespace brightfold
