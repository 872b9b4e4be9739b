// A save after each action writes exactly the text of the document as it is
// now: records the action changed are written afresh, never from the text a
// record kept from the save before, and the rest from their kept text.
#include <gtest/gtest.h>

#include <functional>

#include "app/goals/goal_actions.hpp"
#include "app/import/import_actions.hpp"
#include "app/income/income_actions.hpp"
#include "app/main_fixtures.hpp"
#include "app/payments/payment_actions.hpp"
#include "app/settings/settings_actions.hpp"
#include "core/document_file.hpp"
#include "core/stripe_merge.hpp"

namespace brightfold {
namespace {

// Mixes values that a rewrite could alter: a rate of 80.0, an amount written as text, unknown keys
// in records and entries that are not records.
const char* const kFile = R"({"data": {
  "version": 1,
  "incomes": [
    {"id": "inc_a", "name": "Acme", "emoji": "", "amount": 100, "cadence": "monthly", "active": true,
     "since": "2025-01-01", "createdAt": "2025-01-01T00:00:00.000Z", "tier": "gold",
     "rates": [{"from": "2025-01-01", "amount": 80.0, "cadence": "monthly", "by": "hand"}, 7]},
    {"id": "inc_b", "name": "Beta", "emoji": "🌱", "amount": "50", "cadence": "weekly", "active": true,
     "createdAt": "2025-01-01T00:00:00.000Z"},
    "not a record",
    {"id": "inc_s", "name": "Stripe Co", "emoji": "", "amount": 30, "cadence": "monthly", "active": true,
     "since": "2025-02-01", "createdAt": "2025-02-01T00:00:00.000Z", "source": "stripe", "stripeId": "sub_1"}
  ],
  "payments": [
    {"id": "pay_a", "incomeId": "inc_a", "amount": 12.5, "note": "", "date": "2025-03-01",
     "createdAt": "2025-03-01T00:00:00.000Z"},
    {"id": "pay_b", "incomeId": null, "amount": 20, "note": "tip", "date": "2025-03-02",
     "createdAt": "2025-03-02T00:00:00.000Z", "later": [1]}
  ],
  "goals": [
    {"id": "goal_a", "name": "First", "emoji": "", "metric": "mrr", "target": 1000,
     "createdAt": "2025-01-01T00:00:00.000Z"},
    {"id": "goal_b", "name": "Second", "emoji": "", "metric": "arr", "target": 50000,
     "createdAt": "2025-01-01T00:00:00.000Z"}
  ],
  "primaryGoalId": "goal_a",
  "history": [{"at": "2025-01-01T00:00:00.000Z", "mrr": 100, "note": "Added Acme"}],
  "settings": {"currency": "USD", "theme": "system", "future": 1}
}, "beside": true})";

// In milliseconds since 1970 this is 2025-06-15T15:06:40Z, two weeks after the rate change of
// 2025-06-01 below.
constexpr TimeMs kNow = 1.75e12;

// The text of the document's tree, which keeps no text of its records.
std::string treeText(const Json& beside, const DataDocument& doc) {
    // The expected text: the tree is built anew at each call, put under "data" next to the other
    // keys, indented by two spaces and ended with a line break. `replace` writes U+FFFD for bytes
    // that are not UTF-8, where the default would throw; the last step's name needs this.
    Json out = beside;
    out["data"] = toJson(doc);
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// One document passes through the steps in order without being read again, so each save after the
// first meets texts kept by the saves before it. Later steps rely on earlier ones, such as the
// rates and payments they reach by position.
TEST(SaveText, AfterEveryKindOfChangeIsTheTextOfTheDocumentAsItIsNow) {
    Result<DocumentFile> read = readDocumentFile(kFile);
    ASSERT_TRUE(read.ok()) << read.error();
    DocumentFile file = std::move(read.value());
    DataDocument& doc = file.doc;

    // Looks the income up again at each use, because adding or deleting incomes can move the
    // records. The id has to exist, as the result is dereferenced at once.
    const auto income = [&](const std::string& id) -> Income& { return *findIncome(doc, id); };
    const auto editIncome = [&](const std::string& id, auto change) {
        const Income& in = income(id);
        // Starts from the income's present values with the mode "rewrite", so that just what
        // `change` sets differs from them.
        IncomeRecord r{in.name,  in.emoji,  in.amount, in.cadence, in.since,
                       in.until, in.payday, "rewrite", {}};
        change(r);
        ASSERT_TRUE(saveIncome(doc, id, r, kNow).ok());
    };
    struct Step {
        const char* what;
        std::function<void()> apply;
    } steps[] = {
        {"nothing", [] {}},
        {"an income's name",
         [&] { editIncome("inc_a", [](IncomeRecord& r) { r.name = "Acme Inc"; }); }},
        {"an income's rate from a day on",
         [&] {
             // The amount of 50 becomes 60 from a day on, which gives inc_b a second rate; the
             // later step that edits (*b.rates)[1] needs it.
             editIncome("inc_b", [](IncomeRecord& r) {
                 r.amount = 60;
                 r.rateMode = "change";
                 r.rateFrom = "2025-06-01";
             });
         }},
        {"pause", [&] { ASSERT_TRUE(toggleIncomeActive(doc, "inc_b").ok()); }},
        {"add an income",
         [&] {
             ASSERT_TRUE(saveIncome(doc, std::nullopt,
                                    IncomeRecord{"New", "", 10, "monthly", {}, {}, {}, {}, {}},
                                    kNow)
                             .ok());
         }},
        {"a payment's note",
         [&] {
             ASSERT_TRUE(savePayment(doc, std::string("pay_a"),
                                     PaymentRecord{"inc_a", 12.5, "Thanks", "2025-03-01"}, kNow)
                             .ok());
         }},
        {"log a payment",
         [&] {
             ASSERT_TRUE(
                 savePayment(doc, std::nullopt, PaymentRecord{{}, 5, "", "2025-04-01"}, kNow).ok());
         }},
        {"a goal's target and the primary goal",
         [&] {
             ASSERT_TRUE(saveGoal(doc, std::string("goal_b"),
                                  GoalRecord{"Second", "", "arr", 60000, "2026-12-31"}, kNow)
                             .ok());
             ASSERT_TRUE(makeGoalPrimary(doc, "goal_b").ok());
         }},
        {"settings",
         [&] {
             SettingsRecord s;
             s.currency = "EUR";
             s.notifyGoal = false;
             applySettings(doc, s);
         }},
        {"a Stripe sync",
         [&] { mergeStripeSnapshot(doc, test::oneSubscriptionSnapshot(), {}, {}, kNow); }},
        {"an import",
         [&] {
             ImportCandidate row;
             row.date = "2025-04-02";
             row.amount = 12.5;
             row.note = "Überweisung";
             ASSERT_TRUE(importPayments(doc, {row, row}, std::string("inc_a"), kNow));
         }},
        {"delete a payment, a goal and an income (the others move up)",
         [&] {
             // The first record of these three lists in the file goes, so the ones behind it
             // change position. A kept text has to follow its record, not its index.
             ASSERT_TRUE(deletePayment(doc, "pay_a").ok());
             ASSERT_TRUE(deleteGoal(doc, "goal_a").ok());
             ASSERT_TRUE(deleteIncome(doc, "inc_a").ok());
         }},
        {"reset the history", [&] { resetHistory(doc); }},
        // Changes no action makes today, straight on the model.
        {"unknown keys",
         [&] {
             // These edits go past the action functions, so the save has to notice from the
             // record's own content that a kept text is out of date.
             doc.payments[0].extra["later"] = {1, 2};
             doc.settings.extra.erase("future");
         }},
        {"a rate's own values",
         [&] {
             Income& b = income("inc_b");
             (*b.rates)[0].extra["by"] = "sync";
             (*b.rates)[1].amount = 61;
         }},
        {"zero written with its sign", [&] { doc.payments[0].amount = -0.0; }},
        {"the stored object replaced",
         [&] {
             doc.goals[0].stored = Json{{"name", "x"}, {"target", 1}};
         }},
        {"two records swapped, one copied over another",
         [&] {
             // Needs three payments: two in the file and one logged, less the deleted one, leave
             // two, and the import adds the rest. A kept text must not stay behind at the old
             // position after the swap or the copy.
             std::swap(doc.payments[0], doc.payments[1]);
             doc.payments[2] = doc.payments[0];
         }},
        {"a text that must be escaped",
         [&] { income("inc_b").name = "Quote \" and \x01 and \xC3\x28"; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply();
        // An ASSERT in a step leaves just its lambda, so the test stops here instead of going on
        // with a document that later steps do not expect.
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(documentFileText(file.beside, doc), treeText(file.beside, doc));
        // A second save with no change in between reads the same.
        EXPECT_EQ(documentFileText(file.beside, doc), treeText(file.beside, doc));
    }
}

}  // namespace
}  // namespace brightfold
