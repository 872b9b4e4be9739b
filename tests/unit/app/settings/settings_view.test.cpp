// The settings view model (chips for the working copies, the Stripe section,
// the reset row) and its commands over a real store: the export through the
// save dialog, and the launch-at-login answer.
#include "app/settings/settings_view.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/main_fixtures.hpp"
#include "app/modules.hpp"
#include "app/movements/movements_view.hpp"
#include "app/notifier.hpp"
#include "app/settings/export_actions.hpp"
#include "app/store/store.hpp"
#include "app/stripe/connection.hpp"
#include "core/csv.hpp"
#include "core/dates.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

using test::income;
using test::noon;

std::vector<std::string> chips(const SettingsView& v) {
    std::vector<std::string> out;
    for (const DisplayOption& d : v.displays) out.push_back(d.chip);
    return out;
}

// The 4200 is monthly by the helper's default, which gives $4.2k of MRR and 50,400 of ARR.
DataDocument withIncome() {
    DataDocument doc = defaultDocument();
    doc.incomes.push_back(income("a1", "Acme", 4200));
    return doc;
}

TEST(SettingsView, ChipsFollowTheWorkingCurrencyNotTheStoredOne) {
    DataDocument doc = withIncome();
    doc.settings.menubarDisplay = "arr";
    // The working copy is a record of its own. Edits to it change what the view shows, while the
    // figures still come from the document, so the currency can be previewed before anything is
    // saved.
    SettingsRecord working = settingsWorkingCopies(doc.settings);
    EXPECT_EQ(working.menubarDisplay, "arr");
    EXPECT_FALSE(working.launchAtLogin);

    const TimeMs now = noon(2025, 6, 15);
    EXPECT_EQ(chips(settingsView(doc, working, now)),
              (std::vector<std::string>{"$4.2k", "$50.4k ARR", "$4.2k", "$"}));
    working.currency = "EUR";
    working.menubarDisplay = "mrr";
    const SettingsView eur = settingsView(doc, working, now);
    EXPECT_EQ(chips(eur), (std::vector<std::string>{"€4.2k", "€50.4k ARR", "€4.2k", "€"}));
    EXPECT_TRUE(eur.displays[0].selected);
    EXPECT_FALSE(eur.displays[1].selected);
    // The document itself is untouched.
    EXPECT_EQ(doc.settings.currency, "USD");
    EXPECT_EQ(doc.settings.menubarDisplay, "arr");
}

TEST(SettingsView, SwitchesThemesAndRowsShowTheWorkingCopies) {
    DataDocument doc = defaultDocument();
    SettingsRecord working = settingsWorkingCopies(doc.settings);
    working.theme = "dark";
    working.launchAtLogin = true;
    working.notifyMonthly = false;
    const SettingsView v = settingsView(doc, working, noon(2025, 6, 15));
    ASSERT_EQ(v.themes.size(), 3u);
    EXPECT_TRUE(v.themes[2].selected);
    ASSERT_EQ(v.switches.size(), 4u);
    EXPECT_EQ(v.switches[0].title, "Launch at login");
    EXPECT_TRUE(v.switches[0].checked);
    EXPECT_EQ(v.switches[1].hint, "Ctrl+Alt+S toggles the popover from anywhere");
    EXPECT_FALSE(v.switches[3].checked);
    ASSERT_EQ(v.exports.size(), exportKinds().size());
    EXPECT_EQ(v.exports[0].title, "Back up everything");
    EXPECT_EQ(v.dataFile.button, "Show in Files");
    // Whether reset is offered depends on the document's history, not on the working copies. The
    // view is a snapshot, so it is built again after the entry is added.
    EXPECT_TRUE(v.reset.disabled);  // no history
    doc.history.push_back({"2025-06-01T00:00:00.000Z", 10, "x"});
    EXPECT_FALSE(settingsView(doc, working, noon(2025, 6, 15)).reset.disabled);
}

TEST(SettingsView, StripeSectionTexts) {
    Settings s;
    const TimeMs now = noon(2025, 6, 15);
    StripeSection off = stripeSection(s, true, now);
    EXPECT_EQ(off.status, "Not connected");
    EXPECT_EQ(off.hint, "Import subscriptions and payments with a read-only key");
    EXPECT_FALSE(off.account);

    s.stripeConnected = true;
    s.stripeAccountLabel = "rk_test_…1234";
    s.stripeTestMode = true;
    s.stripeLastSyncAt = timestampString(now - 5 * 60'000);
    s.stripeLastSyncError = "Stripe refused the key";
    StripeSection on = stripeSection(s, false, now);
    EXPECT_EQ(on.status, "Connected");
    EXPECT_FALSE(on.hint);
    EXPECT_EQ(on.testModeBadge, "Test mode");
    EXPECT_EQ(on.account, "rk_test_…1234 · synced 5m ago");
    EXPECT_EQ(on.error, "Stripe refused the key");
    EXPECT_FALSE(on.autoSync.checked);

    // The same settings are reused, so this shows that each part goes away with its own field: no
    // sync time drops the separator and the age, no error drops the error text.
    s.stripeTestMode = false;
    s.stripeLastSyncAt.reset();
    s.stripeLastSyncError.reset();
    on = stripeSection(s, true, now);
    EXPECT_FALSE(on.testModeBadge);
    EXPECT_EQ(on.account, "rk_test_…1234");
    EXPECT_FALSE(on.error);
}

// A platform whose save dialog answers from a queue and records its options.
class DialogPlatform : public testing::FakePlatform {
public:
    // Each dialog takes one answer from the front. With none queued the dialog counts as
    // cancelled, so a test that expects a file has to queue a path before the call.
    std::deque<std::optional<std::string>> answers;
    std::vector<FileDialogOptions> asked;
    // An empty value stands for a desktop that couldn't be asked, which is different from false.
    std::optional<bool> launchAnswer = false;
    std::optional<std::string> saveFileDialog(const FileDialogOptions& o) override {
        asked.push_back(o);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<bool> launchAtLoginEnabled() override { return launchAnswer; }
};

// Binary mode keeps line feeds as written, so the comparison is byte for byte. A file that can't
// be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SettingsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.open().ok());
        // The comma in the name and the quotes in the note are what force quoting in the CSV
        // exports. The payment points to income a1, from which its Source column is filled.
        store.doc().incomes.push_back(income("a1", "Acme, Inc", 49.5));
        store.doc().payments.push_back(test::payment("p1", 500, "2025-03-05", "a1", "Say \"hi\""));
        registerSettingsCommands(table, ctx);
    }
    // A reply has to arrive before dispatch returns. The dialog answers at once here, so the
    // export is finished when this returns.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        Result<Json> out = fail("no reply");
        table.dispatch(name, args, [&](Result<Json> r) { out = std::move(r); });
        return out;
    }

    // The platform comes before the notifier, the store and ctx, which are built from it; moving
    // it below them would hand them an object that doesn't exist yet.
    testing::TempDir dir;
    DialogPlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    AppContext ctx{platform, store, notifier};
    CommandTable table;
};

TEST_F(SettingsCommands, EachExportWritesItsContentThroughTheSaveDialog) {
    struct Case {
        const char* kind;
        const char* defaultName;
        const char* filter;
        std::string expected;
    };
    // Expected texts come from the content functions, called directly, so the loop checks the way
    // from command to dialog to file; the literal CSV after it checks the content itself. The
    // incomes and movements texts depend on the time and take it from the fake platform.
    const Case cases[] = {
        {"backup", "brightfold-backup.json", "JSON", backupJson(store.doc())},
        {"payments", "brightfold-payments.csv", "CSV", paymentsCsv(store.doc())},
        {"incomes", "brightfold-incomes.csv", "CSV", incomesCsv(store.doc(), platform.now())},
        {"movements", "brightfold-movements.csv", "CSV",
         movementsExport(store.doc(), platform.now())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string path = dir.file(std::string("out-") + c.kind);
        platform.answers.push_back(path);
        auto outcome = call("export_data", {{"kind", c.kind}});
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(outcome.value()["status"], "saved");
        EXPECT_EQ(readFile(path), c.expected);
        ASSERT_FALSE(platform.asked.empty());
        EXPECT_EQ(platform.asked.back().defaultName, c.defaultName);
        ASSERT_EQ(platform.asked.back().filters.size(), 1u);
        EXPECT_EQ(platform.asked.back().filters[0].name, c.filter);
    }
    // The name is quoted for its comma, and each quote in the note is doubled inside a quoted
    // field, as CSV expects. The amount is written as 500, without the two decimals of the
    // movements export.
    EXPECT_EQ(readFile(dir.file("out-payments")),
              "Date,Amount,Source,Note\n2025-03-05,500,\"Acme, Inc\",\"Say \"\"hi\"\"\"\n");
    EXPECT_EQ(readFile(dir.file("out-backup")).back(), '}');  // no line feed at the end
}

TEST_F(SettingsCommands, CancelledDialogWritesNothingAndAFailedWriteIsReported) {
    // Nothing is queued, so the dialog is cancelled. A cancel and a failed write both come back as
    // a successful reply with a status; an error reply is left for bad arguments, such as the
    // unknown kinds below.
    auto cancelled = call("export_data", {{"kind", "payments"}});
    ASSERT_TRUE(cancelled.ok());
    EXPECT_EQ(cancelled.value()["status"], "cancelled");

    // A folder that does not exist: the write fails and says so; nothing is left behind.
    platform.answers.push_back(dir.file("missing/brightfold-payments.csv"));
    auto failed = call("export_data", {{"kind", "payments"}});
    ASSERT_TRUE(failed.ok());
    EXPECT_EQ(failed.value()["status"], "failed");
    EXPECT_NE(
        failed.value()["message"].get<std::string>().find("Couldn't save brightfold-payments.csv"),
        std::string::npos);

    // Unknown kinds are refused; no file was left behind by any of this.
    EXPECT_FALSE(call("export_data", {{"kind", "everything"}}).ok());
    EXPECT_FALSE(call("export_data", {{"kind", 3}}).ok());
    // The count covers the whole folder, and the store's own file belongs there too, so it also
    // requires that opening the store and these exports write no brightfold.json.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(SettingsCommands, LaunchAtLoginFollowsTheDesktopAndAFailedQueryReadsOff) {
    platform.launchAnswer = true;
    EXPECT_EQ(call("launch_at_login_state").value()["enabled"], true);
    // A failed query reads as off instead of as an error, so the switch has a value to show.
    platform.launchAnswer = std::nullopt;
    EXPECT_EQ(call("launch_at_login_state").value()["enabled"], false);
}

TEST_F(SettingsCommands, ViewTakesTheWorkingCopiesAndRefusesUnknownValues) {
    Json working = call("settings_open").value();
    EXPECT_EQ(working["currency"], "USD");
    // The complete record goes back with one field changed. A currency outside the known set is
    // refused, and so is a call without a working copy.
    working["currency"] = "GBP";
    auto view = call("settings_view", {{"working", working}});
    ASSERT_TRUE(view.ok()) << view.error();
    EXPECT_EQ(view.value()["displays"][3]["chip"], "£");
    working["currency"] = "XYZ";
    EXPECT_FALSE(call("settings_view", {{"working", working}}).ok());
    EXPECT_FALSE(call("settings_view").ok());
}

}  // namespace
}  // namespace brightfold

namespace brightfold {
namespace {

TEST(StripeConnectTexts, SingularCountsInBoldAndTheLinuxKeyringSentence) {
    StripeSnapshot snapshot;
    SubscriptionCandidate sub;
    sub.stripeId = "sub_1";
    sub.name = "Acme";
    sub.amount = 60;
    sub.cadence = "monthly";
    sub.since = "2025-01-15";
    snapshot.subs.push_back(sub);
    snapshot.charges.push_back({"ch_1", std::nullopt, 25, "2025-02-01", "Setup", false});
    const ConnectPreview p = connectPreview(defaultDocument(), snapshot, "rk_live_…1234", false);
    EXPECT_EQ(p.foundText, "Found 1 subscription and 1 one-off payment. Review what to import:");
    // With one of each kind, foundText uses the singular. It is cut into five runs, with plain
    // text around the counts, so the panel can set just those in bold.
    ASSERT_EQ(p.foundRuns.size(), 5u);
    EXPECT_TRUE(p.foundRuns[1].bold);
    EXPECT_EQ(p.foundRuns[3].text, "1");
    EXPECT_FALSE(p.foundRuns[2].bold);
    EXPECT_EQ(p.chargesLine, "1 charge totaling $25 — kept separate from MRR");
    EXPECT_EQ(p.importButton, "Import 1 subscription + 1 payments");

    const StripeConnectView v = stripeConnectView();
    std::string explanation;
    // Joins the runs first, since a phrase may be split between a plain and a bold one.
    for (const TextRun& r : v.explanation) explanation += r.text;
    EXPECT_NE(explanation.find("the key never leaves this computer"), std::string::npos);
    EXPECT_NE(explanation.find("system keyring (Secret Service)"), std::string::npos);
    EXPECT_EQ(v.keyPlaceholder, "rk_live_…");

    EXPECT_TRUE(checkKey("  rk_test_abc ").restricted);
    // The prefix alone, with nothing after it, is enough to tell a full secret key from a
    // restricted one.
    const KeyCheck secret = checkKey("sk_live_");
    EXPECT_TRUE(secret.fullSecretKey);
    EXPECT_FALSE(secret.restricted);
    EXPECT_EQ(secret.warning,
              "That is a full secret key. Brightfold only accepts read-only restricted keys "
              "(rk_live_… or rk_test_…).");
}

}  // namespace
}  // namespace brightfold
