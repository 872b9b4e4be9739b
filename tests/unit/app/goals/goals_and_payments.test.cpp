/*
 * Tests the goal, payment and settings logic on in-memory documents, without a store or a window.
 * Editors turn a record into a draft of strings and preview it; a draft is then checked and
 * trimmed into a record, and a save action writes that record to the document. The tests follow
 * this path and pass the current time in, so dates and timestamps are predictable. The last test
 * holds the income, payment and goal editors to one shared way of reading amounts.
 */
#include <gtest/gtest.h>

#include "app/goals/goal_actions.hpp"
#include "app/goals/goal_editor.hpp"
#include "app/income/income_editor.hpp"
#include "app/kit/editor_fields.hpp"
#include "app/main_fixtures.hpp"
#include "app/payments/payment_actions.hpp"
#include "app/payments/payment_editor.hpp"
#include "app/settings/settings_actions.hpp"

namespace brightfold {
namespace {

using namespace test;

// Leaves deadline and emoji at their defaults. The editing test relies on this to show that a
// field missing from the record is cleared in the saved goal.
GoalRecord goalRecord(const char* name, double target, const char* metric = "mrr") {
    GoalRecord r;
    r.name = name;
    r.target = target;
    r.metric = metric;
    return r;
}

TEST(MainGoalEditor, Preview) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Acme", 4200)};
    const TimeMs now = noon(2025, 3, 1);
    // The single income gives 4,200 a month, or 4,200 * 12 = 50,400 a year. Against 100,000 that
    // is 50.4%, shown as 50%; 4,200 of 15,000 is 28%; 4,200 of 1,000 would be 420% and is capped
    // at 100%. A name of blanks counts as missing, as does a target of zero.
    const struct {
        const char* name;
        const char* target;
        const char* metric;
        bool valid;
        const char* preview;
    } cases[] = {
        {"Big", "100000", "arr", true, "Currently at 50% ($50,400 ARR)"},
        {"Big", "15000", "mrr", true, "Currently at 28% ($4,200 MRR)"},
        {"Big", "1000", "mrr", true, "Currently at 100% ($4,200 MRR)"},
        {" ", "1000", "mrr", false, "Enter a name and a target to see where you stand"},
        {"Big", "0", "mrr", false, "Enter a name and a target to see where you stand"},
        {"Big", "", "mrr", false, "Enter a name and a target to see where you stand"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        GoalDraft d;
        d.name = c.name;
        d.target = c.target;
        d.metric = c.metric;
        const Json p = goalEditorPreview(doc, d, now);
        EXPECT_EQ(p["valid"], c.valid);
        EXPECT_EQ(p["preview"], c.preview);
    }
}

TEST(MainGoalEditor, InitAndRecord) {
    Goal g = goal("g", "Q4", 15000, "arr", "2025-12-31");
    g.emoji = "🎯";
    const Json init = goalEditorInit(&g);
    EXPECT_EQ(init["title"], "Edit goal");
    EXPECT_EQ(init["submitLabel"], "Save changes");
    // Draft fields are text, so the numeric target comes back as plain digits with no separators
    // or decimals.
    EXPECT_EQ(init["draft"]["target"], "15000");
    EXPECT_EQ(init["draft"]["metric"], "arr");
    EXPECT_EQ(init["draft"]["deadline"], "2025-12-31");
    EXPECT_EQ(Json(goalEditorInit(nullptr))["title"], "New goal");
    EXPECT_EQ(Json(goalEditorInit(nullptr))["submitLabel"], "Add goal");
    // The expected emoji ends in the variation selector U+FE0F; dropping that invisible character
    // would break the comparison.
    EXPECT_EQ(Json(goalEditorInit(nullptr))["emojiPresets"].back(), "🏖\ufe0f");

    GoalDraft d = init["draft"].get<GoalDraft>();
    // An emptied deadline field must become an absent deadline, not a stored empty string.
    d.deadline = "";
    d.name = "  Q4 target ";
    auto r = goalRecordFromDraft(d);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().name, "Q4 target");
    EXPECT_FALSE(r.value().deadline.has_value());
    // The date has the right shape but month 13 does not exist, so shape alone is not enough to
    // pass.
    d.deadline = "2025-13-01";
    EXPECT_FALSE(goalRecordFromDraft(d).ok());
    // The deadline is made valid again so that the unknown metric is what causes the next refusal.
    d.deadline = "";
    d.metric = "gmv";
    EXPECT_FALSE(goalRecordFromDraft(d).ok());
}

TEST(MainGoalActions, PrimaryGoalRules) {
    DataDocument doc = defaultDocument();
    ASSERT_TRUE(saveGoal(doc, std::nullopt, goalRecord("First", 100), noon(2025, 1, 1)));
    ASSERT_TRUE(saveGoal(doc, std::nullopt, goalRecord("Second", 200), noon(2025, 1, 1)));
    ASSERT_TRUE(saveGoal(doc, std::nullopt, goalRecord("Third", 300), noon(2025, 1, 1)));
    ASSERT_EQ(doc.goals.size(), 3u);
    // The first goal saved into an empty document becomes primary, and adding two more does not
    // move that.
    EXPECT_EQ(doc.primaryGoalId, doc.goals[0].id);
    EXPECT_EQ(doc.goals[1].createdAt, timestampString(noon(2025, 1, 1)));

    ASSERT_TRUE(makeGoalPrimary(doc, doc.goals[1].id));
    EXPECT_EQ(doc.primaryGoalId, doc.goals[1].id);
    EXPECT_FALSE(makeGoalPrimary(doc, "nope"));

    // Copied rather than looked up later, because the deletions below shift the positions in the
    // vector.
    const std::string third = doc.goals[2].id;
    // After First is removed, Second moves to index 0, which is why the next line expects the
    // primary id there and the following deletion hits the primary goal.
    ASSERT_TRUE(deleteGoal(doc, doc.goals[0].id));  // not primary: primary stays
    EXPECT_EQ(doc.primaryGoalId, doc.goals[0].id);
    ASSERT_TRUE(deleteGoal(doc, doc.goals[0].id));  // primary: the first remaining takes over
    EXPECT_EQ(doc.primaryGoalId, third);
    ASSERT_TRUE(deleteGoal(doc, third));
    // Deleting the last goal clears the primary id, so it never points at a goal that is gone. A
    // second deletion of the same id reports false.
    EXPECT_FALSE(doc.primaryGoalId.has_value());
    EXPECT_FALSE(deleteGoal(doc, third));
}

TEST(MainGoalActions, EditingRewritesFieldsAndClearsAchievedAt) {
    DataDocument doc = defaultDocument();
    Goal g = goal("g", "Old", 100, "mrr", "2025-12-31");
    g.achievedAt = "2025-01-01T00:00:00.000Z";
    g.emoji = "🎯";
    doc.goals = {g};
    doc.primaryGoalId = "g";
    // Name, target and metric equal the saved ones and no deadline is set. The save still replaces
    // the whole set of editable fields: the old deadline goes, and achievedAt is cleared even
    // though the target did not change. The creation time is kept.
    GoalRecord r = goalRecord("Old", 100);
    r.emoji = "🚀";
    ASSERT_TRUE(saveGoal(doc, std::string("g"), r, noon(2025, 2, 1)));
    EXPECT_EQ(doc.goals[0].emoji, "🚀");
    EXPECT_FALSE(doc.goals[0].achievedAt.has_value());
    EXPECT_FALSE(doc.goals[0].deadline.has_value());
    EXPECT_EQ(doc.goals[0].createdAt, g.createdAt);
    // An unknown id is refused; it does not fall back to adding a new goal.
    EXPECT_FALSE(saveGoal(doc, std::string("x"), r, 0));
}

TEST(MainPaymentEditor, InitChoosesTheSource) {
    DataDocument doc = defaultDocument();
    // Stored as beta, then Acme, so the expected order of the sources below shows that they are
    // sorted by name, after the fixed "No source" entry. The first payment points to an income
    // that is not in this list.
    doc.incomes = {income("b", "beta", 1), income("a", "Acme", 1)};
    doc.payments = {payment("p1", 500, "2025-02-01", "gone", "Old"),
                    payment("p2", 20, "2025-02-02", "b")};
    const TimeMs now = noon(2025, 3, 1);

    Json init = paymentEditorInit(doc, nullptr, std::nullopt, now);
    EXPECT_EQ(init["title"], "Log payment");
    EXPECT_EQ(init["submitLabel"], "Log payment");
    EXPECT_EQ(init["draft"]["date"], "2025-03-01");
    EXPECT_EQ(init["draft"]["incomeId"], "");
    EXPECT_EQ(init["sources"][0]["label"], "No source");
    EXPECT_EQ(init["sources"][1]["label"], "Acme");
    EXPECT_EQ(init["sources"][2]["label"], "beta");

    // A source asked for in advance is selected if its income exists. An unknown one falls back to
    // the empty string, which stands for no source.
    EXPECT_EQ(Json(paymentEditorInit(doc, nullptr, std::string("a"), now))["draft"]["incomeId"],
              "a");
    EXPECT_EQ(Json(paymentEditorInit(doc, nullptr, std::string("gone"), now))["draft"]["incomeId"],
              "");
    init = paymentEditorInit(doc, &doc.payments[0], std::nullopt, now);
    EXPECT_EQ(init["title"], "Edit payment");
    EXPECT_EQ(init["draft"]["incomeId"], "");  // its income was deleted
    EXPECT_EQ(init["draft"]["amount"], "500");
    EXPECT_EQ(
        Json(paymentEditorInit(doc, &doc.payments[1], std::nullopt, now))["draft"]["incomeId"],
        "b");
}

TEST(MainPaymentEditor, Validity) {
    // Both parts must hold: an amount above zero, however small, and a date.
    const struct {
        const char* amount;
        const char* date;
        bool valid;
    } cases[] = {{"500", "2025-03-01", true}, {"0", "2025-03-01", false},
                 {"-1", "2025-03-01", false}, {"500", "", false},
                 {"", "2025-03-01", false},   {"0.01", "2025-03-01", true}};
    for (const auto& c : cases) {
        PaymentDraft d;
        d.amount = c.amount;
        d.date = c.date;
        EXPECT_EQ(Json(paymentEditorPreview(defaultDocument(), d))["valid"], c.valid)
            << c.amount << " " << c.date;
    }
}

TEST(MainPaymentActions, SaveNotesAndEdits) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Acme Co", 1)};
    const TimeMs now = noon(2025, 3, 1);

    PaymentDraft d;
    d.amount = "500";
    d.date = "2025-03-01";
    d.incomeId = "a";
    d.note = "  Website build ";
    // The result holds an optional note: adding a payment yields a sentence for it, editing yields
    // none. Failure is reported by the outer result, so both layers are checked.
    auto note = savePayment(doc, std::nullopt, paymentRecordFromDraft(doc, d).value(), now);
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(note.value(), "Received $500 from Acme Co");
    ASSERT_EQ(doc.payments.size(), 1u);
    EXPECT_EQ(doc.payments[0].note, "Website build");
    EXPECT_EQ(doc.payments[0].incomeId, "a");
    EXPECT_EQ(doc.payments[0].createdAt, timestampString(now));

    // The empty source becomes an absent income id on the payment, and the note drops its "from"
    // part.
    d.incomeId = "";
    d.amount = "1250.5";
    EXPECT_EQ(savePayment(doc, std::nullopt, paymentRecordFromDraft(doc, d).value(), now).value(),
              "Received $1,250.5");
    EXPECT_FALSE(doc.payments[1].incomeId.has_value());

    // Editing: no note; a source that is gone saves as untagged.
    d.incomeId = "gone";
    d.amount = "7";
    auto edited = savePayment(doc, doc.payments[0].id, paymentRecordFromDraft(doc, d).value(), now);
    ASSERT_TRUE(edited.ok());
    EXPECT_FALSE(edited.value().has_value());
    EXPECT_EQ(doc.payments[0].amount, 7);
    EXPECT_FALSE(doc.payments[0].incomeId.has_value());

    d.date = "03/01/2025";
    EXPECT_FALSE(paymentRecordFromDraft(doc, d).ok());
    // The date is repaired first, so that the record converts and the unknown payment id is what
    // makes the save fail.
    d.date = "2025-03-01";
    EXPECT_FALSE(
        savePayment(doc, std::string("none"), paymentRecordFromDraft(doc, d).value(), now).ok());
}

TEST(MainPaymentActions, DeleteExcludesStripeCharges) {
    DataDocument doc = defaultDocument();
    Payment fromStripe = payment("s", 10, "2025-01-01");
    fromStripe.source = "stripe";
    fromStripe.stripeId = "ch_1";
    doc.payments = {payment("m", 5, "2025-01-01"), fromStripe};
    ASSERT_TRUE(deletePayment(doc, "m"));
    // Deleting a payment entered by hand must leave the exclusion list absent, not create an empty
    // one. Deleting the Stripe payment then stores its stripeId there, not the payment's own id.
    EXPECT_FALSE(doc.stripeExcluded.has_value());
    ASSERT_TRUE(deletePayment(doc, "s"));
    EXPECT_EQ(doc.stripeExcluded, std::optional<std::vector<std::string>>({"ch_1"}));
    EXPECT_TRUE(doc.payments.empty());
    EXPECT_FALSE(deletePayment(doc, "s"));
}

TEST(MainSettingsActions, SaveAndReset) {
    const Json good = {{"menubarDisplay", "goal"}, {"currency", "EUR"},
                       {"theme", "dark"},          {"launchAtLogin", true},
                       {"notifyGoal", false},      {"notifyMonthly", false},
                       {"hotkeyEnabled", false},   {"stripeAutoSync", false}};
    auto record = settingsRecordFromJson(good);
    ASSERT_TRUE(record.ok());
    DataDocument doc = defaultDocument();
    // Set before the record is applied, since the record has no such field and applying it must
    // not reset the flag to its default.
    doc.settings.stripeConnected = true;
    doc.history.push_back({"2025-01-01T00:00:00.000Z", 10, "Added X", Json::object()});
    applySettings(doc, record.value());
    EXPECT_EQ(doc.settings.menubarDisplay, "goal");
    EXPECT_EQ(doc.settings.currency, "EUR");
    EXPECT_EQ(doc.settings.theme, "dark");
    EXPECT_FALSE(doc.settings.notifyGoal);
    EXPECT_FALSE(doc.settings.notifyMonthly);
    EXPECT_FALSE(doc.settings.hotkeyEnabled);
    EXPECT_FALSE(doc.settings.stripeAutoSync);
    EXPECT_TRUE(doc.settings.stripeConnected);  // not the settings view's to change
    resetHistory(doc);
    EXPECT_TRUE(doc.history.empty());

    // Breaks one key at a time in a copy of the good input, so a refusal can be traced to that
    // key. For hotkeyEnabled the fault is the type, a string in place of a boolean; the others get
    // a string outside their known values.
    for (const char* key : {"menubarDisplay", "currency", "theme", "hotkeyEnabled"}) {
        Json bad = good;
        bad[key] = "bogus";
        EXPECT_FALSE(settingsRecordFromJson(bad).ok()) << key;
    }
    EXPECT_FALSE(settingsRecordFromJson(Json::array()).ok());
}

}  // namespace
}  // namespace brightfold

namespace brightfold {
namespace {

// Every editor reads amounts alike: a decimal comma, thousands groups, and
// no exponents or absurd sizes (the submit button stays disabled for them).
TEST(EditorAmounts, ReadLikeTheCsvAmountsAndRefuseExponentsAndHugeValues) {
    // A lone comma followed by one or two digits is a decimal comma, so "12,5" is 12.5; followed
    // by three it groups thousands, so "1,250" is 1250. With both marks, the last one is the
    // decimal mark. A lone point stays decimal even before three digits, as in 1234.567. The upper
    // bound lies between 999,999,999,999, which is read, and 1,000,000,000,000, which is not.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12,50", 12.5},
        {"12,5", 12.5},
        {"1,250", 1250},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1234.567", 1234.567},
        {" 49.5 ", 49.5},
        {"6000", 6000},
        {".5", 0.5},
        {"-5", -5},
        {"1e5", std::nullopt},
        {"1E5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
        {"$12", std::nullopt},
        {"999999999999", 999999999999.0},
        {"1000000000000", std::nullopt},
        {"12345678901234567890", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readAmount(c.text), c.value);
        // Reading and validity differ: "-5" is read as -5 but no editor accepts it, because
        // amounts and targets must be above zero.
        const bool valid = c.value && *c.value > 0;

        IncomeDraft income;
        // The other required fields are filled in for each draft, so the amount alone decides
        // whether it is valid.
        income.name = "Acme";
        income.amount = c.text;
        EXPECT_EQ(incomeEditorPreview(defaultDocument(), nullptr, income).valid, valid);
        PaymentDraft payment;
        payment.amount = c.text;
        payment.date = "2025-03-01";
        EXPECT_EQ(paymentEditorPreview(defaultDocument(), payment).valid, valid);
        EXPECT_EQ(paymentEditorPreview(defaultDocument(), payment).canSubmit, valid);
        GoalDraft goal;
        goal.name = "Big";
        goal.target = c.text;
        EXPECT_EQ(goalEditorPreview(defaultDocument(), goal, 0).canSubmit, valid);
    }
    // What is saved is the amount read, not the digits run together.
    IncomeDraft draft;
    draft.name = "Acme";
    draft.amount = "12,50";
    auto record = incomeRecordFromDraft(draft, nullptr, 0);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record.value().amount, 12.5);
}

}  // namespace
}  // namespace brightfold
