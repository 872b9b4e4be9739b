// The Stripe commands as the pages call them, over the real relay and the
// fake server: the key commands, connecting with its preview, disconnecting
// both ways, and the sync runner's rules and outcomes.
#include <gtest/gtest.h>

#include "adapters/stripe/curl_relay.hpp"
#include "adapters/stripe/stripe_adapters.hpp"
#include "app/modules.hpp"
#include "app/store/files.hpp"
#include "app/stripe/stripe_error.hpp"
#include "app/stripe/sync_runner.hpp"
#include "stripe_test_support.hpp"

namespace brightfold {
namespace {

using testing::kTestKey;

// The real file operations, with a switch that makes every save fail.
class SwitchableFileSystem : public FileSystem {
public:
    bool failSaves = false;
    // Failing the rename is enough to fail a save, since the new content reaches its final name
    // only by this step. The file already there stays as it was.
    Status rename(const std::string& from, const std::string& to) override {
        if (failSaves) return fail("cannot rename to " + to + ": No space left on device");
        return FileSystem::rename(from, to);
    }
};

// Wires the whole Stripe part together: commands go through the table, requests through the relay
// to the fake server, and changes into a document in a temporary directory. Replies arrive by
// callback, so the helpers run the platform's loop until they do.
class FlowTest : public ::testing::Test {
protected:
    // The order matters: the relay needs the address of a running server, the store needs its
    // directory, and the runner and commands need a finished context.
    void SetUp() override {
        ASSERT_GT(fake.start(), 0);
        fake.loadDirectory(testing::fixturesDir("basic"));
        platform.dataDir = dir.path();
        store = std::make_unique<DocumentStore>(platform, notifier, dir.path() + "/brightfold.json",
                                                files);
        ASSERT_TRUE(store->open());
        relay = std::make_unique<CurlStripeRelay>(platform, *keys, fake.base());
        ctx = std::make_unique<AppContext>(
            AppContext{platform, *store, notifier, keys.get(), relay.get(), nullptr});
        runner = makeStripeSyncRunner(*ctx);
        // The runner is built from the context and the context points back at it, so the pointer
        // can be set only now. It is in place before the commands are registered.
        ctx->stripeSync = runner.get();
        registerStripeCommands(table, *ctx);
    }

    // Turns an asynchronous command into a plain call. The callback writes to a local variable, so
    // the loop must deliver the reply before this returns. If none comes, the test is marked
    // failed and the caller gets a failure instead of an empty optional.
    Result<Json> call(const std::string& name, Json args = Json::object()) {
        std::optional<Result<Json>> reply;
        table.dispatch(name, args, [&](Result<Json> r) { reply = std::move(r); });
        EXPECT_TRUE(platform.runUntil([&] { return reply.has_value(); })) << name;
        return reply ? std::move(*reply) : Result<Json>(fail("no reply"));
    }
    std::optional<std::string> storedKey() { return keys->read().value(); }
    DataDocument& doc() { return store->doc(); }
    // A document as saved on disk, read back.
    Json saved() {
        // This second store is given no file operations of its own, so the failSaves switch does
        // not affect it and the file can be read back even while saves fail.
        DocumentStore reread(platform, notifier, dir.path() + "/brightfold.json");
        EXPECT_TRUE(reread.open());
        return toJson(reread.doc());
    }
    // Like call(), but for the runner itself: a run that is skipped must also report an outcome,
    // or this would wait in vain.
    Status sync(bool force) {
        std::optional<Status> outcome;
        runner->syncStripe(force, [&](Status s) { outcome = std::move(s); });
        EXPECT_TRUE(platform.runUntil([&] { return outcome.has_value(); }));
        return outcome ? *outcome : Status(fail("no outcome"));
    }
    // The default key has spaces and a newline around it, so each plain connect also covers
    // trimming.
    Json connect(const std::string& key = "  " + kTestKey + "\n") {
        auto preview = call("stripe_connect_begin", {{"key", key}});
        EXPECT_TRUE(preview) << preview.error();
        return preview ? preview.value() : Json();
    }

    // Members are destroyed in reverse order, so the directory, server, platform and key store
    // outlast the objects built on them.
    testing::TempDir dir;
    SwitchableFileSystem files;
    testing::FakeStripe fake;
    testing::StripeTestPlatform platform;
    Notifier notifier{platform};
    std::unique_ptr<KeyStore> keys = makeMemoryKeyStore();
    std::unique_ptr<DocumentStore> store;
    std::unique_ptr<CurlStripeRelay> relay;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<StripeSyncRunner> runner;
    CommandTable table;
};

const std::string kRestrictedMessage =
    "Brightfold only accepts read-only restricted keys (rk_live_\xE2\x80\xA6 or "
    "rk_test_\xE2\x80\xA6)";

TEST_F(FlowTest, KeyCommands) {
    EXPECT_EQ(call("stripe_has_key").value(), false);
    EXPECT_TRUE(call("stripe_clear_key"));  // nothing stored is fine
    // The relay refuses before sending anything useful: no key gives the same "status|message"
    // form as an HTTP error.
    EXPECT_EQ(call("stripe_request", {{"path", "subscriptions"},
                                      {"query", Json::array({Json::array({"limit", "1"})})}})
                  .error(),
              "401|Stripe is not connected");

    // Covers a full secret key, two restricted prefixes cut short, another kind of key and an
    // empty one. The leading 0 in the reply means that no HTTP status was involved.
    for (const char* bad :
         {"sk_live_abcdefghijklmnop", "rk_tes", "  rk_live", "pk_test_123456789", ""}) {
        EXPECT_EQ(call("stripe_set_key", {{"key", bad}}).error(), "0|" + kRestrictedMessage) << bad;
        EXPECT_FALSE(storedKey()) << bad;
    }
    ASSERT_TRUE(call("stripe_set_key", {{"key", " \t" + kTestKey + " \n"}}));
    EXPECT_EQ(storedKey(), kTestKey);
    EXPECT_EQ(call("stripe_has_key").value(), true);

    auto body = call("stripe_request", {{"path", "subscriptions"},
                                        {"query", Json::array({Json::array({"limit", "1"})})}});
    ASSERT_TRUE(body) << body.error();
    EXPECT_TRUE(body.value().is_string());  // the body as text, unchanged
    // One item in the reply shows that limit=1 reached the server.
    EXPECT_EQ(Json::parse(body.value().get<std::string>())["data"].size(), 1u);
    EXPECT_EQ(call("stripe_request", {{"path", "/v1/charges"}}).error(), "0|invalid path");
    // A query is a list of name and value pairs, so an entry with only a name is refused.
    EXPECT_EQ(call("stripe_request",
                   {{"path", "charges"}, {"query", Json::array({Json::array({"limit"})})}})
                  .error(),
              "0|invalid query");

    ASSERT_TRUE(call("stripe_clear_key"));
    EXPECT_FALSE(storedKey());

    ASSERT_TRUE(call("stripe_open_dashboard"));
    EXPECT_EQ(
        platform.openedUrls,
        std::vector<std::string>{"https://dashboard.stripe.com/apikeys/create?name=Brightfold"});

    // Judges a key as typed, with the spaces around it ignored, so the page can warn before
    // anything is submitted.
    auto check = call("stripe_key_check", {{"key", " sk_live_123 "}}).value();
    EXPECT_EQ(check["fullSecretKey"], true);
    EXPECT_EQ(check["restricted"], false);
    EXPECT_EQ(check["warning"], "That is a full secret key. " + kRestrictedMessage + ".");
    EXPECT_EQ(call("stripe_key_check", {{"key", kTestKey}}).value()["restricted"], true);
}

TEST_F(FlowTest, ConnectPreviewAndImport) {
    Income manual;
    manual.id = "man00001";
    manual.name = "  ACME studio ";
    manual.amount = 50;
    manual.createdAt = "2025-01-01T00:00:00.000Z";
    doc().incomes.push_back(manual);
    // The second income has the same name once case and outer spaces are ignored, so two
    // candidates compete for the Acme subscription.
    Income second = manual;
    second.id = "man00002";
    second.name = "acme studio";
    doc().incomes.push_back(second);

    Json preview = connect();
    // The key is already stored while the preview is open, before the import is confirmed. That is
    // why cancelling has to remove it.
    EXPECT_EQ(storedKey(), kTestKey);
    // The label is the key's prefix and its last four characters. The literal is split because a
    // hex escape takes in every hex digit that follows, so 1234 would otherwise become part of it.
    EXPECT_EQ(preview["keyLabel"],
              "rk_test_\xE2\x80\xA6"
              "1234");
    EXPECT_EQ(preview["testMode"], true);
    EXPECT_EQ(preview["foundText"],
              "Found 5 subscriptions and 6 one-off payments. Review what to import:");
    EXPECT_EQ(preview["chargesLine"],
              "6 charges totaling $240 \xE2\x80\x94 kept separate from MRR");
    // These are the five notes that the snapshot of this account collects.
    EXPECT_EQ(preview["skippedSummary"], "5 items skipped");
    EXPECT_EQ(preview["importButton"], "Import 5 subscriptions + 6 payments");
    ASSERT_EQ(preview["subs"].size(), 5u);
    EXPECT_EQ(preview["subs"][0]["line"], "$60 per month \xC2\xB7 since Jan 2025");
    EXPECT_EQ(preview["subs"][0]["linkTo"], "man00001");  // first match, case and spaces ignored
    // An empty link means that no manual income matched and a new one will be created.
    EXPECT_EQ(preview["subs"][1]["linkTo"], "");
    EXPECT_EQ(preview["subs"][3]["line"],
              "$50 per month \xC2\xB7 since Jan 2025 \xC2\xB7 ended Jun 2025");
    EXPECT_EQ(preview["subs"][0]["includeLabel"], "Import Acme Studio");
    // The label shows the name exactly as stored, with its two leading spaces and the trailing
    // one; only the matching ignores them.
    EXPECT_EQ(preview["manualIncomes"][0]["label"], "\xE2\x86\x92   ACME studio ");
    // The button text follows the current choices: one subscription gives the singular, and with
    // payments switched off the six charges are not mentioned.
    EXPECT_EQ(call("stripe_connect_button",
                   {{"included", 1}, {"importPayments", false}, {"chargeCount", 6}})
                  .value(),
              "Import 1 subscription");

    // Only sub_pat is named. Subscriptions without a choice keep the preview's defaults, so they
    // are included and Acme stays linked to man00001.
    auto applied = call(
        "stripe_connect_apply",
        {{"choices", {{{"stripeId", "sub_pat"}, {"include", false}}}}, {"importPayments", true}});
    ASSERT_TRUE(applied) << applied.error();
    // Acme adopted the manual income (not counted), Pat left out: 3 created.
    EXPECT_EQ(applied.value()["note"],
              "Connected Stripe \xE2\x80\x94 imported 3 subscriptions and 4 payments");
    const Settings& s = doc().settings;
    EXPECT_TRUE(s.stripeConnected);
    EXPECT_EQ(s.stripeAccountLabel,
              "rk_test_\xE2\x80\xA6"
              "1234");
    EXPECT_EQ(s.stripeTestMode, true);
    EXPECT_EQ(s.stripeLastSyncAt, "2026-01-01T00:00:00.000Z");
    // The id is remembered so that later syncs do not bring the subscription back.
    EXPECT_EQ(doc().stripeExcluded, std::vector<std::string>{"sub_pat"});
    // Adopting adds the Stripe id to the existing income and leaves the user's spelling of the
    // name alone.
    EXPECT_EQ(doc().incomes[0].stripeId, "sub_acme");
    EXPECT_EQ(doc().incomes[0].name, "  ACME studio ");
    // Two manual incomes, one of them adopted, plus three created ones.
    EXPECT_EQ(doc().incomes.size(), 5u);
    // The snapshot lists six charges, two of them voided; the other four become payments.
    EXPECT_EQ(doc().payments.size(), 4u);
    EXPECT_EQ(saved()["history"].back()["note"], applied.value()["note"]);

    // Within five minutes an unforced sync waits; a forced one runs and,
    // with nothing changed, adds no history but stores the new sync time.
    const std::size_t history = doc().history.size();
    fake.clearRequests();
    EXPECT_TRUE(sync(false));
    EXPECT_TRUE(fake.requests().empty());
    // One minute on is still inside the five-minute wait, so only the force flag can make the next
    // run happen.
    platform.wall += 60000;
    EXPECT_TRUE(sync(true));
    EXPECT_FALSE(fake.requests().empty());
    EXPECT_EQ(doc().history.size(), history);
    EXPECT_EQ(doc().settings.stripeLastSyncAt, "2026-01-01T00:01:00.000Z");
    EXPECT_EQ(saved()["settings"]["stripeLastSyncAt"], "2026-01-01T00:01:00.000Z");
    EXPECT_EQ(doc().incomes.size(), 5u);  // the excluded subscription stays out
}

TEST_F(FlowTest, ConnectWithoutPaymentsExcludesThem) {
    connect();
    auto applied = call("stripe_connect_apply", {{"importPayments", false}});
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied.value()["note"], "Connected Stripe \xE2\x80\x94 imported 5 subscriptions");
    EXPECT_TRUE(doc().payments.empty());
    // Declined charges are remembered by id just like subscriptions. All six are listed, including
    // the two that are voided.
    EXPECT_EQ(doc().stripeExcluded->size(), 6u);
}

TEST_F(FlowTest, FailedOrCancelledConnectLeavesNoKey) {
    fake.setKey("rk_test_theRightOne");
    auto refused = call("stripe_connect_begin", {{"key", kTestKey}});
    ASSERT_FALSE(refused);
    // The message comes from the server's reply, so the key was tried and then removed again.
    EXPECT_NE(refused.error().find("Invalid API Key provided"), std::string::npos);
    EXPECT_FALSE(storedKey());

    // This key is refused by its form. Unlike stripe_set_key, the command returns the message
    // without the leading "0|".
    EXPECT_EQ(call("stripe_connect_begin", {{"key", "sk_live_x1234567"}}).error(),
              kRestrictedMessage);
    EXPECT_FALSE(storedKey());

    fake.setKey(kTestKey);
    // Taken before connecting, to show that building a preview and cancelling it leave the
    // document unchanged.
    const Json before = toJson(doc());
    connect();
    ASSERT_TRUE(storedKey());
    ASSERT_TRUE(call("stripe_connect_cancel"));
    EXPECT_FALSE(storedKey());
    EXPECT_EQ(toJson(doc()), before);
    // Cancelling also discards the preview, so there is nothing left to apply.
    EXPECT_FALSE(call("stripe_connect_apply"));
}

TEST_F(FlowTest, DisconnectKeepsOrRemoves) {
    Income manual;
    manual.id = "man00001";
    manual.name = "Manual";
    manual.amount = 5;
    manual.createdAt = "2025-01-01T00:00:00.000Z";
    doc().incomes.push_back(manual);
    connect();
    ASSERT_TRUE(call("stripe_connect_apply"));
    // Index 0 is the manual income, so this marks the first imported one. The flag is set by hand
    // to give the disconnect something to clear.
    doc().incomes[1].nameEdited = true;
    // A full copy, because the document itself is changed by the disconnect and is compared with
    // this afterwards.
    const DataDocument connected = doc();

    ASSERT_TRUE(call("stripe_disconnect", {{"removeImported", false}}));
    EXPECT_FALSE(storedKey());
    EXPECT_FALSE(doc().settings.stripeConnected);
    EXPECT_FALSE(doc().settings.stripeAccountLabel);
    EXPECT_FALSE(doc().settings.stripeLastSyncAt);
    EXPECT_FALSE(doc().stripeExcluded);
    ASSERT_EQ(doc().incomes.size(), connected.incomes.size());
    for (std::size_t i = 0; i < doc().incomes.size(); ++i) {
        const Income& now = doc().incomes[i];
        // Every link to Stripe goes, while name, amount and start date stay, which turns the
        // record into an ordinary manual income.
        EXPECT_FALSE(now.source || now.stripeId || now.stripeCustomerId || now.nameEdited);
        EXPECT_EQ(now.name, connected.incomes[i].name);
        EXPECT_EQ(now.amount, connected.incomes[i].amount);
        EXPECT_EQ(now.since, connected.incomes[i].since);
    }
    for (const Payment& p : doc().payments) EXPECT_FALSE(p.source || p.stripeId);
    EXPECT_EQ(doc().history.back().note, "Disconnected Stripe");

    // Reconnect: the kept incomes are matched again by name and adopted; the
    // kept payments have no Stripe id, so the charges come in again. Then
    // "Remove them" deletes exactly the Stripe records.
    connect();
    auto again = call("stripe_connect_apply");
    ASSERT_TRUE(again);
    // No subscriptions are counted, because all five were adopted and none created.
    EXPECT_EQ(again.value()["note"], "Connected Stripe \xE2\x80\x94 imported 4 payments");
    ASSERT_TRUE(call("stripe_disconnect", {{"removeImported", true}}));
    ASSERT_EQ(doc().incomes.size(), 1u);
    EXPECT_EQ(doc().incomes[0].name, "Manual");
    // The document held eight payments: four kept from the first connection, now without a source,
    // and four imported again. Only the second four are removed.
    EXPECT_EQ(doc().payments.size(), connected.payments.size());
    for (const Payment& p : doc().payments) EXPECT_FALSE(p.source);
}

TEST_F(FlowTest, SyncRulesAndOutcomes) {
    // Not connected: even a forced run does nothing.
    EXPECT_TRUE(sync(true));
    // Success alone would not prove this, since a finished sync also reports success; the empty
    // request list does.
    EXPECT_TRUE(fake.requests().empty());

    connect();
    ASSERT_TRUE(call("stripe_connect_apply"));
    platform.wall += 10 * 60000;

    // A run while another runs in this process is skipped without error.
    std::optional<Status> first;
    // Started without running the loop, so it is still pending when the next run is asked for. The
    // callback holds a reference to first, which therefore has to be waited for below.
    runner->syncStripe(true, [&](Status s) { first = s; });
    EXPECT_TRUE(runner->running());
    EXPECT_EQ(call("stripe_status").value()["running"], true);
    // Force overrides the waiting time but not a run in progress.
    EXPECT_TRUE(sync(true));
    ASSERT_TRUE(platform.runUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(runner->running());

    // A rate change and a refund of an older charge.
    fake.loadDirectory(testing::fixturesDir("changed"));
    platform.wall += 10 * 60000;
    const std::size_t history = doc().history.size();
    ASSERT_TRUE(sync(false));
    // One sync writes an entry for each kind of change it found, here a new rate and a removed
    // payment.
    ASSERT_EQ(doc().history.size(), history + 2);
    EXPECT_EQ(doc().history[history].note,
              "Stripe sync: Acme Studio rate changed to $80 per month");
    EXPECT_EQ(doc().history[history + 1].note,
              "Stripe sync: removed refunded/disputed payment ($50)");
    // Both entries carry the same total and time, so neither shows a half-applied sync.
    EXPECT_EQ(doc().history[history].mrr, doc().history[history + 1].mrr);
    EXPECT_EQ(doc().history[history].at, doc().history[history + 1].at);

    // A refused key: stored message, saved, no error for an unforced run.
    platform.wall += 10 * 60000;
    fake.setKey("rk_test_rotated");
    EXPECT_TRUE(sync(false));
    EXPECT_EQ(doc().settings.stripeLastSyncError,
              "Stripe key rejected \xE2\x80\x94 reconnect in Settings");
    EXPECT_EQ(saved()["settings"]["stripeLastSyncError"],
              "Stripe key rejected \xE2\x80\x94 reconnect in Settings");
    // A failed run does not move this time forward, so it still dates from the last successful
    // sync. The later failures must leave it alone too.
    const auto lastSync = doc().settings.stripeLastSyncAt;

    // A network failure in an unforced run records nothing and keeps the
    // older message; a forced one reports and stores it.
    fake.stop();
    // The last success is more than five minutes old, so this run is not skipped for being early.
    // It reports success although the server is gone.
    EXPECT_TRUE(sync(false));
    EXPECT_EQ(doc().settings.stripeLastSyncError,
              "Stripe key rejected \xE2\x80\x94 reconnect in Settings");
    Status forced = sync(true);
    ASSERT_FALSE(forced);
    // There was no HTTP reply, hence code 0; the kind is what identifies a network failure.
    EXPECT_EQ(forced.failure().code, 0);
    EXPECT_EQ(forced.failure().kind, ErrorKind::network);
    EXPECT_EQ(doc().settings.stripeLastSyncError, forced.error());
    EXPECT_EQ(doc().settings.stripeLastSyncAt, lastSync);
    // The pages hear of it as the relay's "status|message".
    EXPECT_EQ(call("stripe_sync_now").error(), "0|" + forced.error());

    Json status = call("stripe_status").value();
    // Errors do not disconnect the account.
    EXPECT_EQ(status["connected"], true);
    EXPECT_EQ(status["running"], false);
    EXPECT_EQ(status["lastSyncError"], forced.error());
}

TEST_F(FlowTest, MissingPermissionAndAutoSyncOff) {
    connect();
    ASSERT_TRUE(call("stripe_connect_apply"));
    platform.wall += 10 * 60000;
    // Ten minutes have passed, so the setting alone can be what stops the unforced run.
    doc().settings.stripeAutoSync = false;
    fake.clearRequests();
    EXPECT_TRUE(sync(false));
    EXPECT_TRUE(fake.requests().empty());

    fake.deny("subscriptions");
    Status forced = sync(true);
    ASSERT_FALSE(forced);
    EXPECT_EQ(forced.failure().code, 403);
    // rfind with position 0 tests for a prefix. The rest of the stored message is the server's own
    // wording and is not compared.
    EXPECT_EQ(doc().settings.stripeLastSyncError->rfind(
                  "Stripe key is missing a permission: The provided key", 0),
              0u);

    // An unparsable last-sync time does not hold a run back.
    fake.deny("");
    doc().settings.stripeAutoSync = true;
    // With this value no elapsed time can be worked out, and the run must go ahead rather than
    // wait forever.
    doc().settings.stripeLastSyncAt = "yesterday-ish";
    EXPECT_TRUE(sync(false));
    // A successful sync clears the message that the refused one stored.
    EXPECT_FALSE(doc().settings.stripeLastSyncError);
    EXPECT_EQ(doc().settings.stripeLastSyncAt, "2026-01-01T00:10:00.000Z");
}

TEST_F(FlowTest, AFailedFinalSaveLeavesTheSyncTimeAsItWas) {
    connect();
    ASSERT_TRUE(call("stripe_connect_apply"));
    const auto lastSync = doc().settings.stripeLastSyncAt;
    fake.loadDirectory(testing::fixturesDir("changed"));
    platform.wall += 10 * 60000;

    // The server still answers, so the run gets through its requests and fails at the save.
    files.failSaves = true;
    Status forced = sync(true);
    ASSERT_FALSE(forced);
    EXPECT_NE(forced.error().find("No space left on device"), std::string::npos);
    // The kind separates a full disk from a network failure, which an unforced run would pass over
    // in silence.
    EXPECT_EQ(forced.failure().kind, ErrorKind::storage);
    // The time in memory must not run ahead of the file, or the next unforced sync would be
    // skipped for data that was never saved.
    EXPECT_EQ(doc().settings.stripeLastSyncAt, lastSync);
    EXPECT_EQ(saved()["settings"]["stripeLastSyncAt"], *lastSync);

    // Nothing was stored, so the next unforced sync is not held back.
    files.failSaves = false;
    fake.clearRequests();
    EXPECT_TRUE(sync(false));
    EXPECT_FALSE(fake.requests().empty());
    EXPECT_NE(doc().settings.stripeLastSyncAt, lastSync);
    // After a good save, memory and file agree again.
    EXPECT_EQ(saved()["settings"]["stripeLastSyncAt"], *doc().settings.stripeLastSyncAt);
}

TEST_F(FlowTest, DeeplyNestedOrOversizedRepliesFailTheSyncWithAClearError) {
    connect();
    ASSERT_TRUE(call("stripe_connect_apply"));
    const Json before = saved();
    // The brackets are balanced, so this is well-formed JSON and only its depth of over 100000
    // levels can be the reason for refusing it.
    const std::string nested =
        R"({"object":"list","data":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // 17 << 20 is 17825792 bytes of padding, above the limit of 16 MB (16777216). Apart from its
    // size the reply is a valid empty list, which would otherwise pass for an account with no
    // subscriptions.
    const std::string huge =
        R"({"object":"list","data":[],"padding":")" + std::string(17 << 20, 'x') + "\"}";
    // In the second case the HTTP status decides: the unreadable body gives no message, so a
    // general one with the code is used.
    struct Case {
        int status;
        const std::string* body;
        const char* error;
    } cases[] = {
        {200, &nested, "nested deeper than 128 levels"},
        {500, &nested, "500|Stripe returned HTTP 500"},
        {200, &huge, "larger than 16 MB"},
    };
    for (const Case& c : cases) {
        fake.setRawAnswer("subscriptions", c.status, *c.body);
        platform.wall += 10 * 60000;
        Status forced = sync(true);
        ASSERT_FALSE(forced) << c.error;
        // Only part of the text is compared, in the form that the pages receive, so that the code
        // before the bar is covered as well.
        EXPECT_NE(stripeReplyText(forced.failure()).find(c.error), std::string::npos)
            << forced.error();
        // Incomes and payments are compared rather than the whole document, because a forced
        // failure does store its message in the settings.
        EXPECT_EQ(saved()["incomes"], before["incomes"]);
        EXPECT_EQ(saved()["payments"], before["payments"]);
    }
}

}  // namespace
}  // namespace brightfold
