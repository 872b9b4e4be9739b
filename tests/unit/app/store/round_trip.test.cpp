// Nothing stored is lost: a document full of values the typed model cannot
// represent (wrong types, nulls, numbers written as texts, extra keys, list
// entries that are not records) goes through every user action in turn, and
// after each one every value the action did not change is the same JSON, of
// the same type, as before.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/import/import_actions.hpp"
#include "app/main_fixtures.hpp"
#include "app/modules.hpp"
#include "app/notifier.hpp"
#include "app/store/store.hpp"
#include "core/stripe_merge.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold {
namespace {

// The payments, goals and history lists, like "incomes", hold entries that are not records, so a
// record's place in this text can differ from its place in the typed list. The ids are texts and
// differ within a list, which valuesOf needs to give each field a path of its own.
const char* const kOddDocument = R"({
  "version": "1.0-beta",
  "incomes": [
    {"id": "inc_odd", "name": "Odd Co", "emoji": null, "amount": "100", "cadence": "monthly",
     "active": "yes", "since": "2025-01-01", "until": null, "payday": "15",
     "rates": [{"from": "2025-01-01", "amount": "80", "cadence": "monthly", "by": "hand"}, 7, "note", null],
     "createdAt": 1735689600000, "source": 3, "nameEdited": "no", "tier": {"level": [1, 2]}},
    42,
    {"id": "inc_plain", "name": "Plain", "emoji": "🌱", "amount": 50, "cadence": "weekly", "active": true,
     "createdAt": "2025-01-01T00:00:00.000Z"},
    "not a record",
    {"id": "inc_stripe", "name": "Stripe Co", "emoji": "", "amount": 30, "cadence": "monthly", "active": true,
     "since": "2025-02-01", "createdAt": "2025-02-01T00:00:00.000Z", "source": "stripe",
     "stripeId": "sub_1", "stripeCustomerId": 99, "vendor": null}
  ],
  "payments": [
    {"id": "pay_odd", "incomeId": 7, "amount": "12.5", "note": null, "date": "2025-03-01",
     "createdAt": "2025-03-01T00:00:00.000Z", "extra": [1]},
    null,
    {"id": "pay_plain", "incomeId": "inc_plain", "amount": 20, "note": "", "date": "2025-03-02",
     "createdAt": "2025-03-02T00:00:00.000Z"}
  ],
  "goals": [
    {"id": "goal_odd", "name": "Odd goal", "emoji": 1, "metric": "mrr", "target": "100000",
     "deadline": 20261231, "createdAt": null, "achievedAt": false, "color": "teal"},
    [1, 2],
    {"id": "goal_plain", "name": "Plain goal", "emoji": "", "metric": "arr", "target": 5000000,
     "createdAt": "2025-01-01T00:00:00.000Z"}
  ],
  "primaryGoalId": 17,
  "history": [
    {"at": "2025-01-01T00:00:00.000Z", "mrr": "100", "note": null, "by": "me"},
    "old text entry",
    {"at": 5, "mrr": 100.0, "note": "Added Odd Co"}
  ],
  "settings": {"menubarDisplay": 5, "currency": "USD", "theme": null, "firstLaunchDone": "true",
               "notifyGoal": 1, "notifyMonthly": true, "hotkeyEnabled": true, "stripeConnected": false,
               "stripeAutoSync": "on", "stripeLastSyncAt": 12, "future": {"x": [true]}},
  "stripeExcluded": ["sub_9", 5, {"id": "sub_8"}],
  "plugins": {"a": [1, "2", null]}
})";

// Every value of the document by where it lives: fields of records by the
// record's id (history by position), settings by name, list entries that are
// not records by their order among such entries, other keys whole.
std::map<std::string, std::string> valuesOf(const Json& data) {
    // Values are kept as dumped text, not as Json, because Json compares 100 and 100.0 as equal
    // while their dumps differ. For the first income this gives "incomes/inc_odd/amount" with the
    // text "100" in its quotes, so a change to the number 100 shows as well.
    std::map<std::string, std::string> out;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        const bool list =
            key == "incomes" || key == "payments" || key == "goals" || key == "history";
        if (list && value.is_array()) {
            // Counts just the entries that are not records: in "incomes" 42 becomes "incomes/#0"
            // and the text "incomes/#1". A record added or deleted between them therefore leaves
            // these paths as they were.
            int odd = 0;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const Json& entry = value[i];
                if (!entry.is_object()) {
                    out[key + "/#" + std::to_string(odd++)] = entry.dump();
                    continue;
                }
                // History entries have no id, so the position in the whole list counts, odd
                // entries included: the one after the text entry is "history/2". Old paths hold as
                // long as new entries go at the end.
                const std::string name =
                    key == "history" ? std::to_string(i) : entry.value("id", "?");
                for (auto f = entry.begin(); f != entry.end(); ++f)
                    out[key + "/" + name + "/" + f.key()] = f->dump();
            }
        } else if (key == "settings" && value.is_object()) {
            for (auto f = value.begin(); f != value.end(); ++f)
                out["settings/" + f.key()] = f->dump();
        } else {
            out[key] = value.dump();
        }
    }
    return out;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is written before the store opens; the stream is a temporary, so it is flushed
        // and closed at the end of its statement. "beside" covers keys next to "data".
        std::ofstream(dir.file("brightfold.json"))
            << R"({"data": )" << kOddDocument << R"(, "beside": [1]})";
        ASSERT_TRUE(store.open().ok());
        // The odd document has to load as it stands. If the store put it aside and started from
        // defaults, the later comparisons would run on the wrong document.
        ASSERT_FALSE(store.loadProblem());
        registerDashboardCommands(table, ctx);
        registerIncomeCommands(table, ctx);
        registerPaymentCommands(table, ctx);
        registerGoalCommands(table, ctx);
        registerSettingsCommands(table, ctx);
    }

    // Turns the callback reply of dispatch into a return value. The reply has to come before
    // dispatch returns, since the callback writes to a local variable; with no reply the caller
    // gets the "no reply" failure.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        Result<Json> out = fail("no reply");
        table.dispatch(name, args, [&](Result<Json> r) { out = std::move(r); });
        return out;
    }
    // Reads from disk rather than from store.doc(), so that the checks see what was written, not
    // what the model holds.
    Json file() { return Json::parse(readAll(dir.file("brightfold.json"))); }

    // Runs `action`, then checks that it saved and that only values under
    // `changes` differ from the file before it (besides new records).
    void expectOnly(const std::string& what, const std::function<void()>& action,
                    const std::vector<std::string>& changes) {
        // Names the action in the failures below. An ASSERT that fails inside `action` leaves just
        // that lambda, so the comparison here still runs and the test goes on to the next action.
        SCOPED_TRACE(what);
        const Json before = file();
        action();
        const Json after = file();
        EXPECT_NE(before, after) << "nothing was saved";
        EXPECT_EQ(after["beside"], before["beside"]);
        // A prefix is matched as plain text, with no stop at a slash. "incomes/inc_odd/name" thus
        // also admits "incomes/inc_odd/nameEdited", while the ending slash in
        // "payments/pay_plain/" admits that record's fields and no other id that starts the same.
        auto allowed = [&](const std::string& path) {
            for (const std::string& prefix : changes)
                if (path.rfind(prefix, 0) == 0) return true;
            return false;
        };
        const auto was = valuesOf(before["data"]);
        const auto now = valuesOf(after["data"]);
        for (const auto& [path, value] : was) {
            if (allowed(path)) continue;
            auto found = now.find(path);
            if (found == now.end()) {
                ADD_FAILURE() << path << " was lost (was " << value << ")";
            } else {
                EXPECT_EQ(found->second, value) << path;
            }
        }
        // New records and history entries may appear; a new field in a record
        // that was there before only where the action changes it.
        std::set<std::string> records;
        // Cuts a path at its second slash: "incomes/inc_odd/amount" gives "incomes/inc_odd". A
        // path with one slash or none has no second one to find and stays whole, so
        // "settings/currency" stands for itself.
        for (const auto& [path, value] : was)
            records.insert(path.substr(0, path.find('/', path.find('/') + 1)));
        for (const auto& [path, value] : now) {
            if (was.count(path) || allowed(path)) continue;
            // A new field of inc_odd is reported because "incomes/inc_odd" is known, whereas
            // "history/3/at" passes as part of a new entry. A new setting passes too, since its
            // path is not in `records`. A new "/#" path means one more entry that is not a record.
            if (records.count(path.substr(0, path.find('/', path.find('/') + 1))) ||
                path.find("/#") != std::string::npos)
                ADD_FAILURE() << path << " appeared: " << value;
        }
    }

    // Members are built in this order and destroyed in reverse: the store needs the directory,
    // platform and notifier above it, and the context needs the store.
    testing::TempDir dir;
    testing::FakePlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, dir.file("brightfold.json")};
    AppContext ctx{platform, store, notifier};
    CommandTable table;
};

TEST_F(RoundTrip, TheOddValuesAreReadForTheFigures) {
    const DataDocument& doc = store.doc();
    ASSERT_EQ(doc.incomes.size(), 3u);
    EXPECT_EQ(doc.incomes[0].amount, 100);
    EXPECT_EQ(doc.incomes[0].payday, 15);
    // Of the four stored entries just the first is an object; 7, "note" and null stay out of the
    // typed rates but have to survive a save, which the next test checks.
    EXPECT_EQ(doc.incomes[0].rates->size(), 1u);
    EXPECT_EQ((*doc.incomes[0].rates)[0].amount, 80);
    EXPECT_EQ(doc.payments[0].amount, 12.5);
    EXPECT_EQ(doc.goals[0].target, 100000);
    EXPECT_EQ(doc.history[0].mrr, 100);
}

// The actions share one store, and each comparison starts from the file the action before left.
// Their order matters: goal_plain becomes primary before it is deleted, and inc_odd is deleted
// after its edits and the import that names it.
TEST_F(RoundTrip, EveryActionKeepsWhatItDidNotChange) {
    // A save with no change at all writes every stored value back.
    expectOnly("plain save", [&] { ASSERT_TRUE(store.save("Checked").ok()); }, {});

    expectOnly("edit an income's name",
               [&] {
                   // The editor's whole draft goes back with one field changed. The save has to
                   // recognise the other fields as unchanged and leave, for example, the amount as
                   // the text "100".
                   Json draft = call("income_editor_init", {{"id", "inc_odd"}}).value()["draft"];
                   draft["name"] = "Odd Company";
                   ASSERT_TRUE(call("income_save", {{"id", "inc_odd"}, {"draft", draft}}).ok());
               },
               {"incomes/inc_odd/name"});

    expectOnly("change an income's rate",
               [&] {
                   // inc_plain has neither "rates" nor "since" at the start, so both can show up
                   // as new fields in a known record and have to be listed as allowed.
                   Json draft = call("income_editor_init", {{"id", "inc_plain"}}).value()["draft"];
                   draft["amount"] = "60";
                   draft["rateMode"] = "change";
                   draft["effective"] = "2025-06-01";
                   ASSERT_TRUE(call("income_save", {{"id", "inc_plain"}, {"draft", draft}}).ok());
               },
               {"incomes/inc_plain/amount", "incomes/inc_plain/rates",
                "incomes/inc_plain/since"});  // the editor saves the start day it shows

    expectOnly("change the odd income's rate",
               [&] {
                   Json draft = call("income_editor_init", {{"id", "inc_odd"}}).value()["draft"];
                   draft["amount"] = "120";
                   draft["rateMode"] = "change";
                   draft["effective"] = "2025-07-01";
                   ASSERT_TRUE(call("income_save", {{"id", "inc_odd"}, {"draft", draft}}).ok());
               },
               {"incomes/inc_odd/amount", "incomes/inc_odd/rates"});
    // inc_odd is still the first entry. Its old rate has to keep the text amount and "by", the new
    // one holds the number 120 for the typed "120", and the three odd entries come last.
    const Json rates = file()["data"]["incomes"][0]["rates"];
    EXPECT_EQ(rates[0],
              Json::parse(
                  R"({"from": "2025-01-01", "amount": "80", "cadence": "monthly", "by": "hand"})"));
    EXPECT_EQ(rates[1]["amount"], 120);
    // The entries that are not rates stay in the list.
    EXPECT_EQ(Json(std::vector<Json>(rates.end() - 3, rates.end())),
              Json::parse(R"([7, "note", null])"));

    expectOnly("pause",
               [&] {
                   ASSERT_TRUE(call("income_toggle_active", {{"id", "inc_plain"}}).ok());
               },
               {"incomes/inc_plain/active"});
    expectOnly("add an income",
               [&] {
                   Json draft = call("income_editor_init", {{"id", nullptr}}).value()["draft"];
                   draft["name"] = "New Co";
                   draft["amount"] = "10";
                   ASSERT_TRUE(call("income_save", {{"id", nullptr}, {"draft", draft}}).ok());
               },
               {});

    expectOnly("edit a payment's note",
               [&] {
                   Json draft = call("payment_editor_init", {{"id", "pay_odd"}}).value()["draft"];
                   draft["note"] = "Thanks";
                   ASSERT_TRUE(call("payment_save", {{"id", "pay_odd"}, {"draft", draft}}).ok());
               },
               {"payments/pay_odd/note"});
    expectOnly("log a payment",
               [&] {
                   ASSERT_TRUE(call("payment_save",
                                    {{"draft",
                                      {{"amount", "5"}, {"date", "2025-04-01"}, {"incomeId", ""}}}})
                                   .ok());
               },
               {});
    expectOnly("delete a payment",
               [&] {
                   ASSERT_TRUE(call("payment_delete", {{"id", "pay_plain"}}).ok());
               },
               {"payments/pay_plain/"});

    expectOnly("edit a goal's name",
               [&] {
                   Json draft = call("goal_editor_init", {{"id", "goal_odd"}}).value()["draft"];
                   draft["name"] = "Odd target";
                   ASSERT_TRUE(call("goal_save", {{"id", "goal_odd"}, {"draft", draft}}).ok());
               },
               {"goals/goal_odd/name"});
    expectOnly("make a goal primary",
               [&] {
                   ASSERT_TRUE(call("goal_make_primary", {{"id", "goal_plain"}}).ok());
               },
               {"primaryGoalId"});
    expectOnly("delete a goal",
               [&] {
                   // goal_plain is primary at this point, so the deletion may change
                   // "primaryGoalId" as well as the record. The list entry [1, 2] has to stay at
                   // "goals/#0".
                   ASSERT_TRUE(call("goal_delete", {{"id", "goal_plain"}}).ok());
               },
               {"goals/goal_plain/", "primaryGoalId"});

    expectOnly("save settings",
               [&] {
                   // The settings go back as the model read them, although the file holds a number
                   // for "menubarDisplay", null for "theme" and "on" for "stripeAutoSync". Those
                   // stored values have to stay, since the user changed just the currency.
                   const Settings& s = store.doc().settings;
                   const Json settings = {{"menubarDisplay", s.menubarDisplay},
                                          {"currency", "EUR"},
                                          {"theme", s.theme},
                                          {"launchAtLogin", false},
                                          {"notifyGoal", s.notifyGoal},
                                          {"notifyMonthly", s.notifyMonthly},
                                          {"hotkeyEnabled", s.hotkeyEnabled},
                                          {"stripeAutoSync", s.stripeAutoSync}};
                   ASSERT_TRUE(call("settings_save", {{"settings", settings}}).ok());
               },
               {"settings/currency"});

    expectOnly("merge a Stripe sync",
               [&] {
                   SyncSummary summary = mergeStripeSnapshot(
                       store.doc(), test::oneSubscriptionSnapshot(), {}, {"sub_9"}, platform.now());
                   ASSERT_FALSE(summary.notes.empty());
                   ASSERT_TRUE(store.save(summary.notes.back()).ok());
               },
               {"incomes/inc_stripe/amount", "incomes/inc_stripe/rates"});

    expectOnly("import payments from a CSV file",
               [&] {
                   ImportCandidate row;
                   row.date = "2025-04-02";
                   row.amount = 12.5;
                   row.note = "Überweisung";
                   const std::optional<std::string> note = importPayments(
                       store.doc(), {row, row}, std::string("inc_odd"), platform.now());
                   ASSERT_TRUE(note);
                   ASSERT_TRUE(store.save(*note).ok());
               },
               {});

    expectOnly("delete an income",
               [&] {
                   // Payments are not among the allowed changes, so one that refers to inc_odd has
                   // to keep its incomeId after the income is gone.
                   ASSERT_TRUE(call("income_delete", {{"id", "inc_odd"}}).ok());
               },
               {"incomes/inc_odd/"});
    // The prefix covers the odd entry "history/#0" too, so the reset may drop it along with the
    // records.
    expectOnly("reset history", [&] { ASSERT_TRUE(call("history_reset").ok()); }, {"history/"});
}

}  // namespace
}  // namespace brightfold
