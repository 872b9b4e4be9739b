/*
 * Checks how an income is displayed, edited, saved, paused and deleted, by calling the functions
 * behind those screens on small hand-built documents and comparing the JSON, drafts, notes and
 * stored fields that come back. An edit travels from initialIncomeDraft through
 * incomeRecordFromDraft to saveIncome, which changes the DataDocument in place and returns a note
 * for the user. The detail and dashboard views then read that document for a given moment, passed
 * in as an argument, so the expected dates and month counts stay fixed. Each test builds its own
 * data, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/dashboard/dashboard_view.hpp"
#include "app/income/income_actions.hpp"
#include "app/income/income_detail.hpp"
#include "app/income/income_editor.hpp"
#include "app/main_fixtures.hpp"

namespace brightfold {
namespace {

using namespace test;

// ---- income detail ------------------------------------------------------------

TEST(MainIncomeDetail, MonthCount) {
    const TimeMs aprilNoonUtc = 1743508800000.0;  // 2025-04-01T12:00:00Z
    const struct {
        const char* label;
        std::optional<std::string> since;
        std::optional<std::string> until;
        const char* createdAt;
        TimeMs now;
        // The counts fit elapsed days divided by an average month and rounded to the nearest
        // whole: 90.5 / 30.44 is about 2.97, so 3, where rounding down would give 2. The row that
        // ended on 2025-02-01 spans 31 days, about 1.02, so 1. A start later than now gives 0, not
        // a negative count.
        long long months;
    } cases[] = {
        {"90.5 days is 3 months", "2025-01-01", std::nullopt, "2024-01-01T00:00:00.000Z",
         aprilNoonUtc, 3},
        {"ended earlier stops the count", "2025-01-01", "2025-02-01", "2024-01-01T00:00:00.000Z",
         aprilNoonUtc, 1},
        {"not started is 0", "2025-06-01", std::nullopt, "2024-01-01T00:00:00.000Z", aprilNoonUtc,
         0},
        {"created-at start", std::nullopt, std::nullopt, "2025-02-01T23:30:00.000Z", aprilNoonUtc,
         2},
        {"unreadable start", "soon", std::nullopt, "2024-01-01T00:00:00.000Z", aprilNoonUtc, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Income i = income("a", "Acme", 100, "monthly", c.since);
        i.until = c.until;
        // The creation time matters only when there is no since date. The first row was created in
        // 2024 but counts from 2025-01-01, and the unreadable "soon" gives 0 instead of falling
        // back to the creation time, which would give 15.
        i.createdAt = c.createdAt;
        EXPECT_EQ(incomeMonthCount(i, c.now), c.months);
    }
}

// Pins the order in which the status is chosen as well as its wording. A past end shows only month
// and year, while a coming end or start shows the full day.
TEST(MainIncomeDetail, Status) {
    const TimeMs now = noon(2025, 3, 10);
    // This income is both paused and past its end date, so the expected "Paused" proves that the
    // pause is tested before the end date.
    Income paused = income("a", "A", 1);
    paused.active = false;
    paused.until = "2025-01-01";
    Income ended = income("a", "A", 1);
    ended.until = "2025-03-10";  // ends today: ended since local midnight
    Income ending = income("a", "A", 1);
    // One day later than the case above: an end date of tomorrow still counts as ending, which
    // fixes the boundary between "Ends" and "Ended" at the start of the end day itself.
    ending.until = "2025-03-11";
    const struct {
        Income income;
        const char* status;
    } cases[] = {
        {paused, "Paused"},
        {ended, "Ended Mar 2025"},
        {ending, "Ends Mar 11, 2025"},
        {income("a", "A", 1, "monthly", "2025-03-11"), "Starts Mar 11, 2025"},
        {income("a", "A", 1), "Active"},
    };
    for (const auto& c : cases) EXPECT_EQ(incomeStatus(c.income, now), c.status);
}

// A raise recorded today for next month: the row, the detail's current rate
// and the figures stay at the old rate until the day, then move.
TEST(MainIncomeDetail, ARateChangeDatedLaterIsNotCurrentBeforeItsDay) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Acme Co", 2000, "monthly", "2025-01-01")};
    // Saved on May 20 with an effective date of June 1, so the history holds two rates while the
    // older one still applies. ASSERT stops the test here, because the checks below would mean
    // nothing without the saved change.
    ASSERT_TRUE(saveIncome(doc, std::string("a"),
                           IncomeRecord{"Acme Co", "", 2500, "monthly", "2025-01-01", std::nullopt,
                                        std::nullopt, "change", std::string("2025-06-01")},
                           noon(2025, 5, 20))
                    .ok());
    // The document is not touched between the two cases; only the time passed to the views
    // differs. The views must therefore work out the current rate from the history and the date,
    // not from the last rate saved.
    struct Case {
        TimeMs now;
        const char* rate;
        bool raised;  // "▲ +$500 this month" shows
    } cases[] = {{noon(2025, 5, 20), "$2,000", false}, {noon(2025, 6, 1), "$2,500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const Json detail = incomeDetailView(doc, doc.incomes[0], c.now);
        EXPECT_EQ(detail["rate"]["value"], c.rate);
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with". The rest of the text, which holds the month count, is left unchecked.
        EXPECT_EQ(
            detail["rate"]["sub"].get<std::string>().rfind(std::string(c.rate) + " per month", 0),
            0u);
        const Json& rows = detail["rateHistory"]["rows"];
        ASSERT_EQ(rows.size(), 2u);
        // Ties the marker to the rate in both directions: the row with the rate in force must
        // carry a suffix, and the other must not. On May 20 that is the $2,000 row, although the
        // $2,500 row is already listed.
        for (const Json& row : rows)
            EXPECT_EQ(!row["currentSuffix"].is_null(),
                      row["rate"] == std::string(c.rate) + " per month")
                << row;

        // The dashboard is searched as dumped text, so the check does not depend on where in the
        // JSON the row or the raise sits. The raise is 2500 - 2000 = 500 and may appear only from
        // June 1.
        const Json dashboard = dashboardView(doc, {}, c.now);
        const std::string text = dashboard.dump();
        EXPECT_NE(text.find(std::string(c.rate) + " per month · since"), std::string::npos);
        EXPECT_EQ(text.find("▲ +$500") != std::string::npos, c.raised);
    }
}

TEST(MainIncomeDetail, TilesRateHistoryAndPayments) {
    DataDocument doc = defaultDocument();
    Income i = income("a", "Acme Co", 120, "monthly", "2025-01-10");
    // Rates are stored oldest first, while the view is expected to list them newest first, so June
    // comes back as row 0.
    i.rates = std::vector<RateChange>{{"2025-01-10", 100, "monthly", Json::object()},
                                      {"2025-06-01", 120, "monthly", Json::object()}};
    i.source = "stripe";
    i.stripeId = "sub_123";
    doc.incomes = {i};
    Payment older = payment("p1", 500, "2025-02-01", "a", "Setup");
    Payment newer = payment("p2", 20.5, "2025-07-01", "a");
    // The third payment names no income. It must stay out of this income's list and sum: the title
    // says 2, and the total is 500 + 20.5 = 520.5 without the 9.
    doc.payments = {older, newer, payment("p3", 9, "2025-07-02")};
    const Json view = incomeDetailView(doc, doc.incomes[0], noon(2025, 8, 1));

    EXPECT_EQ(view["title"], "Income");
    EXPECT_EQ(view["badge"], "A");
    EXPECT_EQ(view["line"], "Since Jan 2025 · Active");
    EXPECT_EQ(view["stripeLine"], "Synced from Stripe · sub_123");
    EXPECT_EQ(view["rate"]["value"], "$120");
    // January 10 to August 1 is about 203 days, or 6.67 average months, which rounds to 7.
    EXPECT_EQ(view["rate"]["sub"], "$120 per month · 7 months");
    // Only the payments part is pinned; the recurring amount in front of it is left open.
    EXPECT_EQ(view["lifetime"]["sub"].get<std::string>().find(" recurring · $520.5 payments") !=
                  std::string::npos,
              true);

    const Json& history = view["rateHistory"]["rows"];
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["date"], "Jun 2025");
    EXPECT_EQ(history[0]["rate"], "$120 per month");
    // The suffix starts with a no-break space, which keeps it from wrapping away from the rate. An
    // ordinary space would fail this comparison.
    EXPECT_EQ(history[0]["currentSuffix"], "\u00a0· current");
    EXPECT_EQ(history[1]["date"], "Jan 2025");
    EXPECT_TRUE(history[1]["currentSuffix"].is_null());

    EXPECT_EQ(view["payments"]["title"], "Payments (2)");
    // A payment without a note of its own is labelled "Payment"; the older one keeps "Setup".
    EXPECT_EQ(view["payments"]["rows"][0]["note"], "Payment");
    EXPECT_EQ(view["payments"]["rows"][0]["amount"], "$20.5");
    EXPECT_EQ(view["payments"]["rows"][1]["note"], "Setup");

    // Leaves a single rate entry. One rate is no history, so the section must vanish even though
    // the list is not empty.
    doc.incomes[0].rates->pop_back();
    doc.payments.clear();
    const Json plain = incomeDetailView(doc, doc.incomes[0], noon(2025, 8, 1));
    // An absent section is a key holding null, not a missing key. The distinction matters because
    // operator[] on a const Json requires the key to exist.
    EXPECT_TRUE(plain["rateHistory"].is_null());
    EXPECT_TRUE(plain["payments"].is_null());
}

TEST(MainIncomeDetail, LongPaymentHistoryComesAPageAtATime) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Acme Co", 100, "monthly", "2020-01-01")};
    // 120 payments of this income (one a day from 2024-01-01) among others'.
    for (int k = 0; k < 120; ++k) {
        // The number is 2024-01-01 at midnight UTC in milliseconds, and 86400000 is one day.
        // Amounts rise with the date, so payment k = 119 is both the newest and the one worth
        // $120, which lets the amount check below prove the sort order.
        const std::string date = timestampString(1704067200000.0 + k * 86400000.0);
        doc.payments.push_back(payment("p" + std::to_string(k), k + 1, date, "a"));
        doc.payments.push_back(payment("o" + std::to_string(k), 1, date));
    }
    const struct {
        int rows;
        std::size_t sent;
        const char* hidden;  // null: no "Show more" row
        // The row count to ask for next is the number sent plus 50: 50 gives 100, and 119 gives
        // 169 even though only 120 exist. A request for 0 rows is raised to 1, hence 1 sent, 119
        // hidden and 51 next.
        int next;
    } cases[] = {{50, 50, "70 more payments", 100},
                 {119, 119, "1 more payment", 169},
                 {120, 120, nullptr, 0},
                 {0, 1, "119 more payments", 51}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Copied out by value because the view is a temporary that ends with this statement; a
        // reference into it would dangle.
        const Json payments =
            Json(incomeDetailView(doc, doc.incomes[0], noon(2025, 8, 1), c.rows))["payments"];
        EXPECT_EQ(payments["title"], "Payments (120)");
        ASSERT_EQ(payments["rows"].size(), c.sent);
        EXPECT_EQ(payments["rows"][0]["amount"], "$120");  // newest first
        if (!c.hidden) {
            EXPECT_TRUE(payments["more"].is_null());
            continue;
        }
        EXPECT_EQ(payments["more"]["hidden"], c.hidden);
        EXPECT_EQ(payments["more"]["next"], c.next);
    }
}

TEST(MainIncomeDetail, PausedIncomeShowsNoRateAndOneMonth) {
    DataDocument doc = defaultDocument();
    // While paused, the headline rate and the lifetime figure are $0, but the line below still
    // names the stored $100 per week. The month count ignores the pause: 31.5 days is about 1.03
    // months, so 1.
    Income i = income("a", "Acme", 100, "weekly", "2025-01-01");
    i.active = false;
    doc.incomes = {i};
    const Json view = incomeDetailView(doc, doc.incomes[0], 1738411200000.0);  // 2025-02-01T12:00Z
    EXPECT_EQ(view["rate"]["value"], "$0");
    EXPECT_EQ(view["rate"]["sub"], "$100 per week · 1 month");
    EXPECT_EQ(view["lifetime"]["value"], "$0");
    EXPECT_EQ(view["line"], "Since Jan 2025 · Paused");
}

// ---- income editor ------------------------------------------------------------

TEST(MainIncomeEditor, PreviewLines) {
    DataDocument doc = defaultDocument();
    const struct {
        const char* name;
        const char* amount;
        const char* cadence;
        bool valid;
        // Amounts are converted to a monthly figure through the year: 100 * 52 / 12 = 433.33, 1200
        // / 12 = 100, and 10 * 365 / 12 = 304.17. The "inf" row matters because common number
        // parsers accept it, so the amount must also be checked for being finite.
        const char* preview;
    } cases[] = {
        {"Acme", "100", "weekly", true, "= $433.33 per month of MRR"},
        {"Acme", "1200", "yearly", true, "= $100 per month of MRR"},
        {"Acme", "10", "daily", true, "= $304.17 per month of MRR"},
        {"  ", "100", "monthly", false, "Enter a name and an amount to see the MRR"},
        {"Acme", "0", "monthly", false, "Enter a name and an amount to see the MRR"},
        {"Acme", "-5", "monthly", false, "Enter a name and an amount to see the MRR"},
        {"Acme", "abc", "monthly", false, "Enter a name and an amount to see the MRR"},
        {"Acme", "inf", "monthly", false, "Enter a name and an amount to see the MRR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " " + c.cadence);
        IncomeDraft d;
        d.name = c.name;
        d.amount = c.amount;
        d.cadence = c.cadence;
        const Json preview = incomeEditorPreview(doc, nullptr, d);
        EXPECT_EQ(preview["valid"], c.valid);
        EXPECT_EQ(preview["preview"], c.preview);
        // No existing income is passed, so there is no earlier rate to compare with and the
        // question must stay hidden, even for a valid draft.
        EXPECT_FALSE(preview["showRateQuestion"]);
    }
}

TEST(MainIncomeEditor, PaydayChoicesAndLists) {
    const Json init = incomeEditorInit(defaultDocument(), nullptr, noon(2025, 3, 1));
    EXPECT_EQ(init["title"], "New income");
    EXPECT_EQ(init["submitLabel"], "Add income");
    EXPECT_EQ(init["draft"]["since"], "2025-03-01");
    EXPECT_EQ(init["draft"]["cadence"], "monthly");
    const Json& monthly = init["monthlyChoices"];
    // One default entry plus days 1 to 31. With the default at index 0, the index of each other
    // entry equals its day, which the loop below relies on.
    ASSERT_EQ(monthly.size(), 32u);
    EXPECT_EQ(monthly[0]["label"], "Anniversary of the since date");
    // The days where the ordinal ending is easy to get wrong: 11 to 13 take "th" although 21 to 23
    // and 31 go by their last digit.
    const std::pair<int, const char*> days[] = {
        {11, "The 11th"}, {12, "The 12th"}, {13, "The 13th"}, {21, "The 21st"},
        {22, "The 22nd"}, {23, "The 23rd"}, {31, "The 31st"}};
    for (const auto& [day, label] : days) {
        EXPECT_EQ(monthly[day]["label"], label);
        EXPECT_EQ(monthly[day]["value"], std::to_string(day));
    }
    const Json& weekly = init["weeklyChoices"];
    ASSERT_EQ(weekly.size(), 8u);
    EXPECT_EQ(weekly[1]["label"], "Every Monday");
    EXPECT_EQ(weekly[1]["value"], "1");
    // The list runs Monday to Sunday, but the values number Sunday as 0. The last entry therefore
    // sits at index 7 with value "0", so position and value must not be confused.
    EXPECT_EQ(weekly[7]["label"], "Every Sunday");
    EXPECT_EQ(weekly[7]["value"], "0");

    IncomeDraft d;
    d.name = "Acme";
    d.amount = "5";
    const struct {
        const char* cadence;
        // Names which payday list to show; null means none, as a daily income has no payday to
        // pick. Quarterly and yearly reuse the monthly list and add a hint about the billing
        // month.
        Json payday;
        bool hint;
    } cases[] = {{"daily", nullptr, false},
                 {"weekly", "weekly", false},
                 {"monthly", "monthly", false},
                 {"quarterly", "monthly", true},
                 {"yearly", "monthly", true}};
    for (const auto& c : cases) {
        d.cadence = c.cadence;
        const Json p = incomeEditorPreview(defaultDocument(), nullptr, d);
        EXPECT_EQ(p["payday"], c.payday) << c.cadence;
        EXPECT_EQ(p["showBillingMonthHint"], c.hint) << c.cadence;
    }
}

TEST(MainIncomeEditor, ExistingIncomeStartsFromItsFields) {
    Income i = income("a", "Acme", 49.5, "weekly", std::nullopt);
    // With no since date, the draft takes its start from this timestamp. Noon UTC falls on the
    // same calendar date in zones less than 12 hours from UTC.
    i.createdAt = "2025-03-15T12:00:00.000Z";
    // A single stored number feeds one of two draft fields, chosen by the cadence. This income is
    // weekly, so 3 lands in weeklyPayday and monthlyPayday stays empty.
    i.payday = 3;
    i.until = "2025-12-31";
    const IncomeDraft d = initialIncomeDraft(&i, noon(2025, 4, 1));
    EXPECT_EQ(d.amount, "49.5");
    EXPECT_EQ(d.since, "2025-03-15");
    EXPECT_EQ(d.until, "2025-12-31");
    EXPECT_EQ(d.weeklyPayday, "3");
    EXPECT_EQ(d.monthlyPayday, "");
    EXPECT_EQ(d.rateMode, "change");
    EXPECT_EQ(d.effective, "2025-04-01");

    Income stripe = income("s", "Sub", 10);
    stripe.source = "stripe";
    const Json init = incomeEditorInit(defaultDocument(), &stripe, noon(2025, 4, 1));
    EXPECT_EQ(init["title"], "Edit income");
    EXPECT_EQ(init["submitLabel"], "Save changes");
    EXPECT_TRUE(init["locked"]);
    EXPECT_EQ(init["stripeNote"],
              "Managed by Stripe sync — amount, billing, and dates update from Stripe.");
}

// Walks one draft through successive edits, each kept for the next step. The question needs a
// valid draft, an existing income that Stripe does not manage, and a different amount or cadence.
TEST(MainIncomeEditor, RateQuestionShowsOnlyForManualRateChanges) {
    Income i = income("a", "Acme", 100);
    IncomeDraft d = initialIncomeDraft(&i, noon(2025, 4, 1));
    EXPECT_FALSE(showsRateQuestion(d, &i));
    d.name = "Renamed";
    EXPECT_FALSE(showsRateQuestion(d, &i));
    // Amounts are compared as numbers, not text, so "100.0" is no change from 100.
    d.amount = "100.0";
    EXPECT_FALSE(showsRateQuestion(d, &i));
    d.amount = "120";
    EXPECT_TRUE(showsRateQuestion(d, &i));
    // The amount returns to its old value so that the cadence alone accounts for the next result.
    d.amount = "100";
    d.cadence = "yearly";
    EXPECT_TRUE(showsRateQuestion(d, &i));
    d.name = "";
    EXPECT_FALSE(showsRateQuestion(d, &i));  // not valid
    d.name = "Acme";
    EXPECT_FALSE(showsRateQuestion(d, nullptr));  // a new income
    // The draft is still valid and still differs in cadence, so only the change of source can turn
    // the answer to false.
    i.source = "stripe";
    EXPECT_FALSE(showsRateQuestion(d, &i));
}

// ---- income save handler --------------------------------------------------------

struct Saved {
    // The message returned by saveIncome, or empty if the save failed. The income beside it is a
    // copy taken after the save, so later changes to the document do not affect it.
    std::string note;
    Income income;
};

// Runs the editor's save path: draft → record → handler.
Saved saveDraft(DataDocument& doc, const std::string& id, void (*edit)(IncomeDraft&), TimeMs now) {
    // Points into the document, so it is used only before saveIncome changes it; the result is
    // looked up again by id afterwards. The id must belong to an existing income, since that
    // second lookup is dereferenced.
    const Income* before = findIncome(doc, id);
    IncomeDraft d = initialIncomeDraft(before, now);
    edit(d);
    auto record = incomeRecordFromDraft(d, before, now);
    EXPECT_TRUE(record.ok()) << (record.ok() ? "" : record.error());
    auto note = saveIncome(doc, id, record.value(), now);
    EXPECT_TRUE(note.ok());
    return {note.ok() ? note.value() : "", *findIncome(doc, id)};
}

TEST(MainIncomeSave, NotesAndEffects) {
    const TimeMs now = noon(2025, 6, 10);
    // Gives each block below a fresh document with one income, so one case's save cannot leak into
    // the next.
    const auto docWith = [](Income i) {
        DataDocument doc = defaultDocument();
        doc.incomes = {i};
        return doc;
    };
    Income acme = income("a", "Acme Co", 100, "monthly", "2025-01-10");

    {
        SCOPED_TRACE("rename only");
        DataDocument doc = docWith(acme);
        Saved s = saveDraft(
            doc, "a", [](IncomeDraft& d) { d.name = "  Acme Inc "; }, now);
        EXPECT_EQ(s.note, "Updated Acme Inc");
        EXPECT_EQ(s.income.name, "Acme Inc");
        EXPECT_FALSE(s.income.rates.has_value());
    }
    {
        SCOPED_TRACE("rate change");
        DataDocument doc = docWith(acme);
        Saved s = saveDraft(
            doc, "a",
            [](IncomeDraft& d) {
                d.amount = "120";
                // Earlier than the save day of June 10: a change may be dated back, and it then
                // applies at once, so the income's own amount is 120 as well.
                d.effective = "2025-06-01";
            },
            now);
        EXPECT_EQ(s.note, "Changed Acme Co to $120 per month");
        ASSERT_TRUE(s.income.rates.has_value());
        ASSERT_EQ(s.income.rates->size(), 2u);
        // The income had no history, so the first change creates two entries: the old rate from
        // the since date and the new one from the effective date. Without the first, the earlier
        // months would lose their $100 rate.
        EXPECT_EQ((*s.income.rates)[0].from, "2025-01-10");
        EXPECT_EQ((*s.income.rates)[0].amount, 100);
        EXPECT_EQ((*s.income.rates)[1].from, "2025-06-01");
        EXPECT_EQ(s.income.amount, 120);
    }
    {
        SCOPED_TRACE("rate change with an empty date starts today");
        DataDocument doc = docWith(acme);
        Saved s = saveDraft(
            doc, "a",
            [](IncomeDraft& d) {
                d.amount = "1200";
                d.cadence = "yearly";
                d.effective = "";
            },
            now);
        EXPECT_EQ(s.note, "Changed Acme Co to $1,200 per year");
        EXPECT_EQ(s.income.rates->back().from, "2025-06-10");
        EXPECT_EQ(s.income.cadence, "yearly");
    }
    {
        SCOPED_TRACE("correction");
        Income withRates = acme;
        // Starts with two recorded rates to show that a correction discards the whole history,
        // including the old 90, and leaves just the new amount on the income.
        withRates.rates = std::vector<RateChange>{{"2025-01-10", 90, "monthly", Json::object()},
                                                  {"2025-03-01", 100, "monthly", Json::object()}};
        DataDocument doc = docWith(withRates);
        Saved s = saveDraft(
            doc, "a",
            [](IncomeDraft& d) {
                d.amount = "120";
                d.rateMode = "rewrite";
            },
            now);
        EXPECT_EQ(s.note, "Corrected Acme Co to $120 per month");
        EXPECT_FALSE(s.income.rates.has_value());
        EXPECT_EQ(s.income.amount, 120);
    }
    {
        SCOPED_TRACE("ending wins over a rate change");
        DataDocument doc = docWith(acme);
        Saved s = saveDraft(
            doc, "a",
            [](IncomeDraft& d) {
                d.amount = "120";
                // Two changes in one save yield one note. The end date decides the wording, even
                // though June 30 is still ahead, but the rate change is stored too, as the two
                // history entries show.
                d.until = "2025-06-30";
            },
            now);
        EXPECT_EQ(s.note, "Ended Acme Co (Jun 30, 2025)");
        EXPECT_EQ(s.income.until, "2025-06-30");
        EXPECT_EQ(s.income.rates->size(), 2u);
    }
    {
        SCOPED_TRACE("reopening");
        Income ended = acme;
        ended.until = "2025-05-01";
        DataDocument doc = docWith(ended);
        Saved s = saveDraft(
            doc, "a", [](IncomeDraft& d) { d.until = ""; }, now);
        EXPECT_EQ(s.note, "Reopened Acme Co");
        EXPECT_FALSE(s.income.until.has_value());
    }
    {
        SCOPED_TRACE("same end date is no news");
        Income ended = acme;
        ended.until = "2025-05-01";
        DataDocument doc = docWith(ended);
        // The income has an end date, but this edit leaves it alone. The note must come from
        // comparing old and new end dates, not from the mere presence of one.
        EXPECT_EQ(saveDraft(
                      doc, "a", [](IncomeDraft& d) { d.emoji = "💼"; }, now)
                      .note,
                  "Updated Acme Co");
    }
}

TEST(MainIncomeSave, MissingSinceIsStoredFromCreatedAt) {
    Income noSince = income("a", "Acme", 100, "monthly", std::nullopt);
    noSince.createdAt = "2025-03-15T12:00:00.000Z";
    DataDocument doc = defaultDocument();
    doc.incomes = {noSince};
    // The edit is empty on purpose: opening and saving is enough to store the start date the draft
    // derived from createdAt, and the note treats it as a plain update.
    Saved s = saveDraft(
        doc, "a", [](IncomeDraft&) {}, noon(2025, 6, 1));
    EXPECT_EQ(s.income.since, "2025-03-15");
    EXPECT_EQ(s.note, "Updated Acme");
}

// Tries to change both kinds of field on a synced income. Amount, cadence and dates from the draft
// are dropped without an error, while the name and payday are accepted.
TEST(MainIncomeSave, StripeIncomeKeepsItsRateAndMarksARename) {
    Income stripe = income("s", "Pro plan", 49, "monthly", "2025-01-01");
    stripe.source = "stripe";
    stripe.stripeId = "sub_1";
    stripe.until = "2025-12-01";
    DataDocument doc = defaultDocument();
    doc.incomes = {stripe};
    Saved s = saveDraft(
        doc, "s",
        [](IncomeDraft& d) {
            d.name = "Big client";
            d.amount = "999";
            d.cadence = "weekly";
            d.since = "2020-01-01";
            d.until = "";
            // The draft says weekly, but the stored cadence stays monthly, so the monthly choice
            // is the one that is read and 15 is saved.
            d.monthlyPayday = "15";
        },
        noon(2025, 6, 1));
    EXPECT_EQ(s.note, "Updated Big client");
    EXPECT_TRUE(s.income.nameEdited.value_or(false));
    EXPECT_EQ(s.income.amount, 49);
    EXPECT_EQ(s.income.cadence, "monthly");
    EXPECT_EQ(s.income.since, "2025-01-01");
    EXPECT_EQ(s.income.until, "2025-12-01");
    EXPECT_EQ(s.income.payday, 15);
    EXPECT_FALSE(s.income.rates.has_value());

    // Keeping the name leaves nameEdited alone.
    DataDocument again = defaultDocument();
    again.incomes = {stripe};
    EXPECT_FALSE(saveDraft(
                     again, "s", [](IncomeDraft& d) { d.emoji = "⭐"; }, noon(2025, 6, 1))
                     .income.nameEdited.has_value());
}

TEST(MainIncomeSave, PaydayFollowsTheSavedCadence) {
    const struct {
        const char* cadence;
        std::optional<int> payday;
    } cases[] = {{"weekly", 2}, {"monthly", 31}, {"quarterly", 31}, {"daily", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cadence);
        IncomeDraft d;
        d.name = "Acme";
        d.amount = "10";
        d.cadence = c.cadence;
        // Both choices are filled in to show that only the one matching the cadence reaches the
        // record: weekly takes 2, monthly and quarterly take 31, and daily takes neither.
        d.weeklyPayday = "2";
        d.monthlyPayday = "31";
        auto record = incomeRecordFromDraft(d, nullptr, noon(2025, 1, 1));
        ASSERT_TRUE(record.ok());
        EXPECT_EQ(record.value().payday, c.payday);
    }
}

TEST(MainIncomeSave, NewIncome) {
    DataDocument doc = defaultDocument();
    IncomeDraft d = initialIncomeDraft(nullptr, noon(2025, 3, 1));
    d.name = "Acme Co";
    d.emoji = " 💼 ";
    d.amount = "6000";
    auto record = incomeRecordFromDraft(d, nullptr, noon(2025, 3, 1));
    ASSERT_TRUE(record.ok());
    // A rate mode says how to treat an earlier rate, and a new income has none, so the record
    // leaves it unset.
    EXPECT_FALSE(record.value().rateMode.has_value());
    // An empty id asks saveIncome to add an income instead of updating one; the new id is created
    // during the save.
    auto note = saveIncome(doc, std::nullopt, record.value(), noon(2025, 3, 1));
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(note.value(), "Added Acme Co ($6,000 per month)");
    ASSERT_EQ(doc.incomes.size(), 1u);
    const Income& added = doc.incomes[0];
    EXPECT_EQ(added.id.size(), 8u);
    EXPECT_TRUE(added.active);
    EXPECT_EQ(added.emoji, "💼");
    EXPECT_EQ(added.since, "2025-03-01");
    EXPECT_FALSE(added.until.has_value());
    EXPECT_FALSE(added.payday.has_value());
    // The creation time is the moment passed in, not the system clock, which is what makes an
    // exact comparison possible.
    EXPECT_EQ(added.createdAt, timestampString(noon(2025, 3, 1)));
}

TEST(MainIncomeSave, BadDraftsAreRefusedWithoutChanges) {
    const struct {
        const char* label;
        void (*edit)(IncomeDraft&);
    } cases[] = {
        {"no name", [](IncomeDraft& d) { d.name = " "; }},
        {"zero amount", [](IncomeDraft& d) { d.amount = "0"; }},
        {"end before start", [](IncomeDraft& d) { d.until = "2024-12-31"; }},
        {"not a date", [](IncomeDraft& d) { d.since = "2025-02-30"; }},
        {"unknown cadence", [](IncomeDraft& d) { d.cadence = "hourly"; }},
        {"payday out of range", [](IncomeDraft& d) { d.monthlyPayday = "32"; }},
        {"weekly payday out of range",
         [](IncomeDraft& d) {
             d.cadence = "weekly";
             // Weekly values run from 0 for Sunday to 6, so 7 is the first one out of range.
             d.weeklyPayday = "7";
         }},
        {"bad effective date",
         [](IncomeDraft& d) {
             // Also changes the amount from 100 to 5, which makes this a rate change, the case
             // where an effective date is used.
             d.amount = "5";
             d.effective = "June";
         }},
    };
    Income acme = income("a", "Acme", 100, "monthly", "2025-01-01");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts again from the same valid income, so the single edit is what makes the
        // draft bad.
        IncomeDraft d = initialIncomeDraft(&acme, noon(2025, 3, 1));
        c.edit(d);
        EXPECT_FALSE(incomeRecordFromDraft(d, &acme, noon(2025, 3, 1)).ok());
        // The editor's preview and the save path must agree; otherwise the form would offer a
        // submit that is then refused.
        EXPECT_FALSE(Json(incomeEditorPreview(defaultDocument(), &acme, d))["canSubmit"]);
    }
    DataDocument doc = defaultDocument();
    EXPECT_FALSE(saveIncome(doc, std::string("zz"), IncomeRecord{}, 0).ok());
}

// ---- pause, resume, delete ------------------------------------------------------

TEST(MainIncomeActions, PauseResumeAndDelete) {
    DataDocument doc = defaultDocument();
    Income stripe = income("s", "Pro plan", 49);
    stripe.source = "stripe";
    stripe.stripeId = "sub_9";
    Income lost = income("l", "Lost", 5);
    lost.stripeId = "sub_7";  // linked by hand, no longer managed
    // The order matters below, where incomes[0] is Acme and incomes[1] is the synced one.
    doc.incomes = {income("a", "Acme", 100), stripe, lost};
    doc.payments = {payment("p", 10, "2025-01-01", "s")};

    auto paused = toggleIncomeActive(doc, "a");
    ASSERT_TRUE(paused.ok());
    EXPECT_EQ(paused.value(), "Paused Acme");
    EXPECT_FALSE(doc.incomes[0].active);
    EXPECT_EQ(toggleIncomeActive(doc, "a").value(), "Resumed Acme");
    EXPECT_TRUE(doc.incomes[0].active);
    // Stripe decides whether a synced income is active, so toggling it by hand is refused and the
    // flag stays as it was.
    EXPECT_FALSE(toggleIncomeActive(doc, "s").ok());
    EXPECT_TRUE(doc.incomes[1].active);

    auto removed = deleteIncome(doc, "s");
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed.value(), "Removed Pro plan");
    ASSERT_TRUE(doc.stripeExcluded.has_value());
    // Deleting an income with a Stripe id records that id in the document. The next deletion shows
    // that the id alone is enough, as "Lost" is not marked as coming from Stripe, and that ids are
    // appended in order of deletion.
    EXPECT_EQ(*doc.stripeExcluded, std::vector<std::string>{"sub_9"});
    EXPECT_EQ(doc.payments[0].incomeId, "s");  // payments keep their tag
    EXPECT_TRUE(deleteIncome(doc, "l").ok());
    EXPECT_EQ(*doc.stripeExcluded, (std::vector<std::string>{"sub_9", "sub_7"}));
    EXPECT_TRUE(deleteIncome(doc, "a").ok());
    // Acme has no Stripe id, so removing it adds nothing to the list; an empty entry would make
    // the size 3.
    EXPECT_EQ(doc.stripeExcluded->size(), 2u);
    EXPECT_TRUE(doc.incomes.empty());
    // The income is already gone, so a second delete reports failure instead of passing quietly.
    EXPECT_FALSE(deleteIncome(doc, "a").ok());
}

}  // namespace
}  // namespace brightfold
