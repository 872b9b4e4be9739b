/*
 * Checks the texts, figures and ordering the dashboard page receives as JSON. Small documents are
 * built from the fixture helpers and passed, with a fixed local time, to one card's function or to
 * `dashboardView`, which assembles the whole page. Most expectations are finished strings, so
 * rounding, currency format and singular or plural wording are part of what is checked. The cards
 * derive their figures from the document's incomes and payments, and the paging test makes sure
 * that shortening a list does not change the sums.
 */
#include <gtest/gtest.h>

#include "app/dashboard/dashboard_view.hpp"
#include "app/main_fixtures.hpp"
#include "core/revenue.hpp"

namespace brightfold {
namespace {

using namespace test;

// ---- goal hints -----------------------------------------------------------

struct HintCase {
    const char* label;
    double target;
    std::optional<std::string> deadline;
    bool growing;  // a second income started 30 days ago (90-day growth)
    // Empty means that no hint is shown at all.
    std::optional<std::string> expected;
};

TEST(MainGoalHint, FollowsTheForecast) {
    // The order of the rules shows in the cases: a goal already reached gives no hint even with a
    // deadline long past. A deadline counts from the start of its day, so by noon of that day it
    // has passed.
    const HintCase cases[] = {
        // 5,800 to go over 304.5 days (10.01 average months): 579.4 rounds up.
        {"needs", 10000, "2025-12-31", false, "needs +$580 MRR/mo to hit Dec 31, 2025"},
        {"overdue", 10000, "2025-01-15", false, "target date passed Jan 2025"},
        {"deadline today is overdue", 10000, "2025-03-01", false, "target date passed Mar 2025"},
        // Growth 200/mo; 700 to go is 3.5 months ahead: mid-June.
        {"on pace", 2300, std::nullopt, true, "on pace for Jun 2025"},
        {"no growth, no deadline", 10000, std::nullopt, false, std::nullopt},
        {"reached", 1000, "2024-01-01", false, std::nullopt},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TimeMs now = noon(2025, 3, 1);
        // When growing, MRR is 1000 + 600 = 1600, and 600 gained over the 90-day window is the 200
        // a month used above. Otherwise it is a flat 4200 that started before the window, so there
        // is no growth to forecast from.
        std::vector<Income> incomes = {income("a", "Acme", c.growing ? 1000 : 4200)};
        if (c.growing)
            incomes.push_back(
                income("b", "Beta", 600, "monthly", localDateString(now - 30 * kDayMs)));
        const double mrr = totalMrr(incomes, now);
        // The timeline and the current MRR come from the same incomes, as the hint combines the
        // two.
        const Goal g = goal("g", "Goal", c.target, "mrr", c.deadline);
        EXPECT_EQ(goalHint(g, mrrTimeline(incomes), mrr, "USD", now), c.expected);
    }
}

TEST(MainGoalHint, NeedsFigureForArrGoalsIsMonthlyMrr) {
    // In January: 52,800 ARR to go is 4,400 MRR, over 11.95 months.
    const TimeMs now = noon(2025, 1, 1);
    const std::vector<Income> incomes = {income("a", "Acme", 1000)};
    // The yearly target is divided down to months before the pace is worked out: 4400 over 11.95
    // months is 368.2, rounded up to 369. Without that step the hint would ask for twelve times
    // too much.
    const Goal g = goal("g", "Goal", 64800, "arr", "2025-12-31");
    EXPECT_EQ(goalHint(g, mrrTimeline(incomes), 1000, "USD", now),
              "needs +$369 MRR/mo to hit Dec 31, 2025");
}

TEST(MainDashboard, PrimaryGoalCardAndGoalLines) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Acme", 4200)};
    // The second goal is far exceeded: 4200 a month is 50,400 a year against a target of 1000. The
    // percentage must stop at 100.
    doc.goals = {goal("g1", "Ten k", 10000, "mrr", "2025-12-31"), goal("g2", "Small", 1000, "arr")};
    doc.primaryGoalId = "g2";
    const Json view = dashboardView(doc, {}, noon(2025, 1, 1));

    const Json& primary = view["primaryGoal"];
    EXPECT_EQ(primary["id"], "g2");
    EXPECT_EQ(primary["percent"], "100%");
    EXPECT_EQ(primary["status"], "Goal reached");
    EXPECT_TRUE(primary["hint"].is_null());

    // Rows follow the document's goal order, whichever goal is primary. The first has 5800 to go
    // over 11.95 months, 485.3 rounded up to 486, and the reached one carries no hint in its line.
    const Json& rows = view["goalsCard"]["rows"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["line"], "$4,200 of $10,000 MRR · needs +$486 MRR/mo to hit Dec 31, 2025");
    EXPECT_EQ(rows[0]["percent"], "42%");
    EXPECT_EQ(rows[0]["starTooltip"], "Make primary");
    EXPECT_EQ(rows[0]["starLabel"], "Make Ten k the primary goal");
    EXPECT_EQ(rows[1]["line"], "$50,400 of $1,000 ARR");
    EXPECT_EQ(rows[1]["starTooltip"], "Primary goal (shown in the tray)");

    // Changing just the id moves the card to the other goal. Its hint is the same text that the
    // goal's row appends to its line.
    doc.primaryGoalId = "g1";
    const Json again = dashboardView(doc, {}, noon(2025, 1, 1));
    EXPECT_EQ(again["primaryGoal"]["status"], "$5,800 to go · target $10,000 MRR");
    EXPECT_EQ(again["primaryGoal"]["hint"], "needs +$486 MRR/mo to hit Dec 31, 2025");
}

TEST(MainDashboard, NoGoalsMeansNoPrimaryCardAndTheEmptyState) {
    // A document without goals must not fall back to some placeholder goal: the card is null and
    // the list carries its own empty text.
    const Json view = dashboardView(defaultDocument(), {}, noon(2025, 1, 1));
    EXPECT_TRUE(view["primaryGoal"].is_null());
    EXPECT_EQ(view["goalsCard"]["empty"]["title"], "No goals yet");
    EXPECT_EQ(view["goalsCard"]["empty"]["text"], "Set a target for your MRR or ARR.");
}

// ---- By year ----------------------------------------------------------------

DataDocument paymentsInYears(int first, int last) {
    DataDocument doc = defaultDocument();
    // One payment of 100 per year with both ends included, so a total in hundreds counts the
    // years. March 1 lies before the June dates the tests use, so the current year's payment has
    // already happened.
    for (int y = first; y <= last; ++y)
        doc.payments.push_back(payment("p" + std::to_string(y), 100, std::to_string(y) + "-03-01"));
    return doc;
}

TEST(MainYears, SevenYearsShowFiveAndAButtonForTheTwoOlder) {
    const DataDocument doc = paymentsInYears(2019, 2025);
    const Json card = yearsCard(doc, false, noon(2025, 6, 1));
    // The newest year comes first and five are shown, 2025 down to 2021. The two hidden years hold
    // 100 each, which gives the $200 on the button.
    ASSERT_EQ(card["rows"].size(), 5u);
    EXPECT_EQ(card["rows"][0]["year"], 2025);
    // The current year alone is marked as year to date, since the others are complete.
    EXPECT_TRUE(card["rows"][0]["ytd"]);
    EXPECT_FALSE(card["rows"][1]["ytd"]);
    EXPECT_EQ(card["rows"][4]["year"], 2021);
    EXPECT_EQ(card["more"]["range"], "2019–20");
    EXPECT_EQ(card["more"]["label"], "2 more years — show");
    EXPECT_EQ(card["more"]["total"], "$200");
    EXPECT_TRUE(card["showRecentOnly"].is_null());

    // Expanding shows all seven rows and swaps the one control for the other, so the two are not
    // offered together.
    const Json all = yearsCard(doc, true, noon(2025, 6, 1));
    EXPECT_EQ(all["rows"].size(), 7u);
    EXPECT_TRUE(all["more"].is_null());
    EXPECT_EQ(all["showRecentOnly"], "Show recent years only");
}

TEST(MainYears, HiddenYearCountAndRangeTexts) {
    // The five visible years reach back to 2021, so each hidden range ends in 2020 and the count
    // is 2020 - first + 1, for example 23 from 1998. The end is cut to two digits even when the
    // range is a single year.
    const struct {
        int first;
        const char* range;
        const char* label;
    } cases[] = {
        {2020, "2020–20", "1 more year — show"},
        {2016, "2016–20", "5 more years — show"},
        {1998, "1998–20", "23 more years — show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const Json card = yearsCard(paymentsInYears(c.first, 2025), false, noon(2025, 6, 1));
        EXPECT_EQ(card["more"]["range"], c.range);
        EXPECT_EQ(card["more"]["label"], c.label);
    }
    // Exactly five years leave nothing to hide, so neither control appears, even when all years
    // were asked for.
    const Json five = yearsCard(paymentsInYears(2021, 2025), false, noon(2025, 6, 1));
    EXPECT_TRUE(five["more"].is_null());
    EXPECT_TRUE(five["showRecentOnly"].is_null());
    EXPECT_TRUE(
        Json(yearsCard(paymentsInYears(2021, 2025), true, noon(2025, 6, 1)))["showRecentOnly"]
            .is_null());
}

TEST(MainYears, PaymentColumnsOnlyWhenSomeYearHasPayments) {
    DataDocument doc = defaultDocument();
    // An income with no payments still makes rows for 2023, 2024 and 2025, so the year list cannot
    // be drawn from payments alone.
    doc.incomes = {income("a", "Acme", 100, "monthly", "2023-01-01")};
    Json card = yearsCard(doc, false, noon(2025, 6, 1));
    EXPECT_FALSE(card["showPaid"]);
    EXPECT_EQ(card["columns"], Json::array({"Year", "Total"}));
    ASSERT_EQ(card["rows"].size(), 3u);
    EXPECT_EQ(card["rows"][2]["total"], "$1,200");  // 2023: 365 days of 100 a month
    // The field is null rather than "$0", matching the missing column.
    EXPECT_TRUE(card["rows"][2]["paid"].is_null());

    doc.payments = {payment("p", 0.4, "2023-05-05")};  // rounds to zero
    EXPECT_FALSE(Json(yearsCard(doc, false, noon(2025, 6, 1)))["showPaid"]);
    // The columns appear once a year's payments round to at least one unit: 0.4 would show as $0
    // and keeps them hidden, 0.6 shows as $1.
    doc.payments = {payment("p", 0.6, "2023-05-05")};
    card = yearsCard(doc, false, noon(2025, 6, 1));
    EXPECT_TRUE(card["showPaid"]);
    EXPECT_EQ(card["columns"], Json::array({"Year", "Recurring", "Payments", "Total"}));
    EXPECT_EQ(card["rows"][2]["paid"], "$1");
    EXPECT_EQ(card["rows"][2]["recurring"], "$1,200");

    // With neither incomes nor payments the card itself is null, not a card with no rows.
    EXPECT_TRUE(Json(yearsCard(defaultDocument(), false, noon(2025, 6, 1))).is_null());
}

// ---- earned card ------------------------------------------------------------

DataDocument earnedFixture() {
    DataDocument doc = defaultDocument();
    // The amounts are chosen so that each kind of source leaves a distinct share: 101.92 recurring
    // plus 50 + 30 + 20 + 10 in payments is 211.92 in all.
    Income a = income("a", "Acme", 100, "monthly", "2024-01-01");
    a.until = "2024-02-01";  // 31 days: earned 100 × 31 / 30.4167 = 101.92
    a.emoji = "💼";
    Income b = income("b", "beta", 500, "monthly", "2024-01-01");
    b.active = false;  // paused: earns nothing, its payments still count
    doc.incomes = {a, b};
    // One payment has no income and one names an income that does not exist. Both land in "Other
    // payments", 30 + 20 = 50, so no money drops out of the breakdown.
    doc.payments = {payment("p1", 50, "2024-03-01", "a"), payment("p2", 30, "2024-03-02"),
                    payment("p3", 20, "2024-03-03", "gone"), payment("p4", 10, "2024-03-04", "b")};
    return doc;
}

TEST(MainEarned, BySourceRowsAreSortedWithSharesAndOtherPayments) {
    const Json card = earnedCard(earnedFixture(), false, noon(2025, 3, 1));
    EXPECT_EQ(card["caption"], "Earned to date");
    EXPECT_EQ(card["figure"]["text"], "$211.92");
    // The parts are rounded one by one for display: 101.92 shows as $102, and $102 + $110 need not
    // equal the exact figure of $211.92.
    EXPECT_EQ(card["breakdown"], "$102 recurring · $110 payments");
    const Json& rows = card["bySource"];
    // Sources come largest total first: Acme with 101.92 + 50 = 151.92, then the 50 of other
    // payments, then beta's 10.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["name"], "Acme");
    EXPECT_EQ(rows[0]["badge"], "💼");
    EXPECT_EQ(rows[0]["total"], "$152");
    // Shares are taken from the exact total and rounded separately: 71.7, 23.6 and 4.7 become 72,
    // 24 and 5, which add up to 101.
    EXPECT_EQ(rows[0]["share"], "72%");
    EXPECT_EQ(rows[1]["name"], "Other payments");
    EXPECT_EQ(rows[1]["badge"], "$");
    EXPECT_EQ(rows[1]["total"], "$50");
    EXPECT_EQ(rows[1]["share"], "24%");
    EXPECT_EQ(rows[2]["name"], "beta");
    // An income without an emoji gets its first letter in upper case, and the row with no income
    // gets a dollar sign.
    EXPECT_EQ(rows[2]["badge"], "B");
    EXPECT_EQ(rows[2]["share"], "5%");
    EXPECT_FALSE(card["bySourceButton"].is_null());
}

TEST(MainEarned, NoButtonWithoutEarningsOrPayments) {
    DataDocument doc = defaultDocument();
    Income paused = income("a", "Acme", 100);
    // A paused income earns nothing, so it makes no source row, and without rows there is nothing
    // for the button to open. The breakdown text is still written, with zeros.
    paused.active = false;
    doc.incomes = {paused};
    const Json card = earnedCard(doc, false, noon(2025, 3, 1));
    EXPECT_TRUE(card["bySource"].empty());
    EXPECT_TRUE(card["bySourceButton"].is_null());
    EXPECT_EQ(card["breakdown"], "$0 recurring · $0 payments");
}

TEST(MainEarned, SummerViewCaptionsAndWindow) {
    DataDocument doc = defaultDocument();
    // The September payment falls one day after the window closes and must stay out of both
    // summers: the first case shows $100, not $107.
    doc.payments = {payment("p1", 100, "2024-07-01"), payment("p2", 40, "2025-06-02"),
                    payment("p3", 7, "2024-09-01")};
    // The two dates sit on either side of June 1. The day before it the latest summer is last
    // year's, and from June on it is the current one, even though it has barely begun.
    const struct {
        TimeMs now;
        const char* caption;
        const char* tooltip;
        const char* figure;
    } cases[] = {
        {noon(2025, 5, 31), "Earned last summer",
         "Showing Jun 1 – Aug 31, 2024 — click for all time", "$100"},
        {noon(2025, 6, 3), "Earned this summer",
         "Showing Jun 1 – Aug 31, 2025 — click for all time", "$40"},
    };
    for (const auto& c : cases) {
        const Json card = earnedCard(doc, true, c.now);
        EXPECT_EQ(card["caption"], c.caption);
        EXPECT_EQ(card["summerToggle"]["tooltip"], c.tooltip);
        EXPECT_TRUE(card["summerToggle"]["pressed"]);
        EXPECT_EQ(card["figure"]["text"], c.figure);
        // None of these payments belongs to an income, so they share one source row, which
        // therefore holds the full 100%.
        ASSERT_EQ(card["bySource"].size(), 1u);
        EXPECT_EQ(card["bySource"][0]["share"], "100%");
    }
    // With the filter off, the tooltip describes what a click would do instead of the range on
    // show.
    EXPECT_EQ(Json(earnedCard(doc, false, noon(2025, 6, 3)))["summerToggle"]["tooltip"],
              "Show this summer only");
}

// ---- header, figures, lists ------------------------------------------------

TEST(MainDashboard, StripeStatusLine) {
    Settings s;
    const TimeMs now = noon(2025, 3, 1);
    EXPECT_TRUE(Json(stripeStatusLine(s, now)).is_null());
    // The settings build up step by step on one object: not connected gives no line, connected
    // without a sync time gives the bare text, and a sync time adds its age.
    s.stripeConnected = true;
    EXPECT_EQ(Json(stripeStatusLine(s, now))["text"], "Stripe connected");
    s.stripeLastSyncAt = timestampString(now - 5 * 60'000);
    EXPECT_EQ(Json(stripeStatusLine(s, now))["text"], "Stripe · synced 5m ago");
    EXPECT_EQ(Json(stripeStatusLine(s, now))["tone"], "muted");
    // An error takes the place of the sync age although the sync time is still set, and its text
    // is shown whole, including the part before the bar.
    s.stripeLastSyncError = "401|Invalid API key";
    EXPECT_EQ(Json(stripeStatusLine(s, now))["text"], "401|Invalid API key");
    EXPECT_EQ(Json(stripeStatusLine(s, now))["tone"], "error");
}

TEST(MainDashboard, DeltaBadgeTexts) {
    // Changes below one unit count as none in both directions, so there is no arrow next to an
    // amount that rounds to nothing.
    EXPECT_EQ(Json(deltaBadge(0.99, "USD", " this month"))["text"], "No change this month");
    EXPECT_EQ(Json(deltaBadge(-0.99, "USD", " this month"))["tone"], "flat");
    EXPECT_EQ(Json(deltaBadge(1234, "USD", " this month"))["text"], "▲ +$1.2k this month");
    // The negative amount keeps a plain hyphen here, unlike the chart's badge, so the two texts
    // cannot share one expected string.
    EXPECT_EQ(Json(deltaBadge(-300, "USD", " this month"))["text"], "▼ -$300 this month");
    EXPECT_EQ(Json(deltaBadge(-300, "USD", " this month"))["tone"], "down");
}

TEST(MainDashboard, FiguresAndMonthChange) {
    DataDocument doc = defaultDocument();
    const TimeMs now = noon(2025, 3, 10);
    // Acme started before March and Beta on March 5, so only Beta's 250 counts as this month's
    // change. ARR is 4250 × 12 = 51,000.
    doc.incomes = {income("a", "Acme", 4000), income("b", "Beta", 250, "monthly", "2025-03-05")};
    const Json view = dashboardView(doc, {}, now);
    EXPECT_EQ(view["mrrCard"]["figure"]["text"], "$4,250");
    EXPECT_EQ(view["mrrCard"]["change"]["text"], "▲ +$250 this month");
    EXPECT_EQ(view["arrCard"]["figure"]["text"], "$51,000");
    EXPECT_EQ(view["arrCard"]["note"], "12 × current MRR");
}

TEST(MainIncomeCard, SortingTagsAndSwitches) {
    DataDocument doc = defaultDocument();
    const TimeMs now = noon(2025, 3, 10);
    // This income comes first in the document with a tiny amount above zero, so neither document
    // order nor a plain sort by amount would put it last. Being paused does.
    Income paused = income("p", "Paused Co", 0.0001);
    paused.active = false;
    Income zero = income("z", "Zero Co", 100);
    zero.until = "2025-02-01";  // ended: MRR 0, listed before the paused one
    Income ending = income("e", "Ending Co", 50);
    ending.until = "2025-04-30";
    // It has not started yet, so its MRR is 0 like Zero Co's. The two tie and are expected in
    // document order.
    Income future = income("f", "Future Co", 60, "monthly", "2025-04-01");
    Income stripe = income("s", "Stripe Co", 49);
    stripe.source = "stripe";
    stripe.stripeId = "sub_1";
    doc.incomes = {paused, zero, ending, future, stripe};

    const Json view = dashboardView(doc, {}, now);
    // Incomes that earn now lead by MRR, 50 before 49, then those at zero, then the paused one.
    const Json& rows = view["incomeCard"]["rows"];
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["name"], "Ending Co");
    // An end still ahead is given to the day, as is a start still ahead, while an end already past
    // is shortened to month and year.
    EXPECT_EQ(rows[0]["tag"]["text"], "Ends Apr 30, 2025");
    EXPECT_EQ(rows[0]["tag"]["tone"], "down");
    EXPECT_EQ(rows[1]["name"], "Stripe Co");
    EXPECT_TRUE(rows[1]["tag"].is_null());
    EXPECT_EQ(rows[1]["activeSwitch"]["tooltip"], "Managed by Stripe sync");
    // The switch is locked because the sync owns this income's state.
    EXPECT_TRUE(rows[1]["activeSwitch"]["disabled"]);
    EXPECT_EQ(rows[1]["subline"], "$49 per month · since Jan 2024");
    EXPECT_EQ(rows[1]["mrr"], "$49");
    EXPECT_EQ(rows[2]["name"], "Zero Co");
    EXPECT_EQ(rows[2]["tag"]["text"], "Ended Feb 2025");
    EXPECT_EQ(rows[3]["name"], "Future Co");
    EXPECT_EQ(rows[3]["tag"]["text"], "Starts Apr 1, 2025");
    EXPECT_EQ(rows[4]["name"], "Paused Co");
    EXPECT_EQ(rows[4]["tag"]["text"], "Paused");
    EXPECT_TRUE(rows[4]["paused"]);
    EXPECT_EQ(rows[4]["activeSwitch"]["tooltip"], "Resume this income");
    EXPECT_EQ(rows[4]["activeSwitch"]["label"], "Paused Co active");
    EXPECT_EQ(rows[0]["activeSwitch"]["tooltip"], "Pause this income");
}

TEST(MainIncomeCard, SinceFallsBackToCreatedAtAndEmptyStates) {
    DataDocument doc = defaultDocument();
    Income noSince = income("a", "Acme", 49, "monthly", std::nullopt);
    // Midday in the middle of the month keeps the text at March in every time zone.
    noSince.createdAt = "2025-03-15T12:00:00.000Z";
    doc.incomes = {noSince};
    EXPECT_EQ(Json(dashboardView(doc, {}, noon(2025, 4, 1)))["incomeCard"]["rows"][0]["subline"],
              "$49 per month · since Mar 2025");

    DataDocument empty = defaultDocument();
    // No incomes means a null count, not zero, together with the texts that offer both ways to
    // begin.
    Json card = Json(dashboardView(empty, {}, noon(2025, 4, 1)))["incomeCard"];
    EXPECT_TRUE(card["count"].is_null());
    EXPECT_EQ(card["empty"]["title"], "No income yet");
    EXPECT_EQ(card["empty"]["text"],
              "Import your subscriptions from Stripe, or add income by hand.");
    EXPECT_EQ(card["empty"]["connectStripe"], "Connect Stripe…");
    EXPECT_EQ(card["empty"]["addManually"], "or add income manually");
    // Once Stripe is connected, offering to connect it would make no sense, so the text changes
    // and both extra links become null.
    empty.settings.stripeConnected = true;
    card = Json(dashboardView(empty, {}, noon(2025, 4, 1)))["incomeCard"];
    EXPECT_EQ(card["empty"]["text"],
              "Add your first income source to start tracking recurring revenue.");
    EXPECT_TRUE(card["empty"]["connectStripe"].is_null());
    EXPECT_TRUE(card["empty"]["addManually"].is_null());
}

TEST(MainPaymentsCard, RowsSummaryAndSources) {
    DataDocument doc = defaultDocument();
    // The incomes are listed out of alphabetical order so that the sorted source list can be told
    // from document order.
    doc.incomes = {income("b", "beta", 10), income("a", "Acme", 10)};
    Payment late = payment("p2", 500, "2025-03-05", "a", "Website build");
    // It shares its date with the website payment but was created later, so it must come first.
    // The creation time decides among payments of one day.
    Payment sameDayNewer = payment("p3", 20, "2025-03-05", "gone");
    sameDayNewer.createdAt = "2025-03-06T00:00:00.000Z";
    // The first payment falls on the last day of 2024: it counts in the all-time sum, 1250.5 + 500
    // + 20 = 1770.5, but not in this year's 520.
    doc.payments = {payment("p1", 1250.5, "2024-12-31"), late, sameDayNewer};
    const Json view = dashboardView(doc, {}, noon(2025, 3, 10));
    const Json& card = view["paymentsCard"];
    EXPECT_EQ(card["count"], 3);
    EXPECT_EQ(card["summary"]["allTime"]["text"], "$1,770.5");
    EXPECT_EQ(card["summary"]["thisYear"]["text"], "$520");
    const Json& rows = card["rows"];
    EXPECT_EQ(rows[0]["id"], "p3");
    EXPECT_EQ(rows[0]["note"], "Payment");
    EXPECT_TRUE(rows[0]["income"].is_null());  // its income is gone
    EXPECT_EQ(rows[1]["note"], "Website build");
    EXPECT_EQ(rows[1]["income"], "Acme ·");
    EXPECT_EQ(rows[1]["date"], "Mar 5, 2025");
    EXPECT_EQ(rows[2]["amount"], "$1,250.5");
    EXPECT_EQ(view["sources"][0]["name"], "Acme");
    EXPECT_EQ(view["sources"][1]["name"], "beta");

    // With no payments the summary is null, so the page shows the empty text instead of two zero
    // sums.
    const Json empty =
        Json(dashboardView(defaultDocument(), {}, noon(2025, 3, 10)))["paymentsCard"];
    EXPECT_TRUE(empty["summary"].is_null());
    EXPECT_EQ(empty["empty"]["title"], "No payments yet");
}

TEST(MainDashboard, LongListsArePagedWithExactSums) {
    DataDocument doc = defaultDocument();
    for (int i = 0; i < 60; ++i)
        doc.incomes.push_back(income("i" + std::to_string(i), "Client", 10 + i));
    // 130 payments over a few days, many on the same day and created at the
    // same time: the pages must follow the full order exactly.
    for (int i = 0; i < 130; ++i) {
        // The date and the creation time take just four combinations, since i % 4 also fixes i %
        // 2. Each tie therefore spans 32 or 33 payments, and a page cut inside one would expose
        // any ordering that is not fully settled.
        Payment p =
            payment("p" + std::to_string(i), 1 + i % 7, "2025-03-0" + std::to_string(1 + i % 4),
                    i % 3 == 0 ? std::optional<std::string>("i5") : std::nullopt);
        p.createdAt = "2025-03-01T00:00:0" + std::to_string(i % 2) + ".000Z";
        doc.payments.push_back(p);
    }
    const TimeMs now = noon(2025, 3, 10);
    std::vector<std::string> fullOrder;
    // The full sort is the reference, and a page has to be an exact prefix of it.
    for (const Payment* p : sortedPayments(doc.payments)) fullOrder.push_back(p->id);

    // Default options show 50 rows of each list.
    const Json first = dashboardView(doc, {}, now);
    const Json& payments = first["paymentsCard"];
    ASSERT_EQ(payments["rows"].size(), 50u);
    EXPECT_EQ(payments["count"], 130);
    // The sum covers all 130 payments, not the 50 on the page, while the count beside it is also
    // that of the whole list.
    EXPECT_EQ(payments["summary"]["allTime"]["value"], sumPayments(doc.payments));
    EXPECT_EQ(payments["more"]["label"], "Show 50 more");
    EXPECT_EQ(payments["more"]["hidden"], "80 more payments");
    // The next value is the row count to ask for, 50 + 50, not an offset to start from.
    EXPECT_EQ(payments["more"]["next"], 100);
    const Json& incomes = first["incomeCard"];
    EXPECT_EQ(incomes["rows"].size(), 50u);
    EXPECT_EQ(incomes["count"], 60);
    // The step shrinks to what is left: 60 incomes less 50 shown leaves 10.
    EXPECT_EQ(incomes["more"]["label"], "Show 10 more");
    EXPECT_EQ(incomes["more"]["hidden"], "10 more incomes");
    EXPECT_EQ(incomes["rows"][0]["id"], "i59");  // highest MRR first

    DashboardOptions options;
    // One short of the full list, which cuts inside the last tie and tests the singular wording.
    options.paymentRows = 129;
    // Exactly the number of incomes, so nothing stays hidden and the button is null.
    options.incomeRows = 60;
    const Json longer = dashboardView(doc, options, now);
    const Json& rows = longer["paymentsCard"]["rows"];
    ASSERT_EQ(rows.size(), 129u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]["id"], fullOrder[i]) << i;
    EXPECT_EQ(longer["paymentsCard"]["more"]["hidden"], "1 more payment");
    EXPECT_TRUE(longer["incomeCard"]["more"].is_null());
    // The earned card counts every payment, shown or not.
    EXPECT_EQ(longer["earnedCard"]["figure"], first["earnedCard"]["figure"]);

    options.paymentRows = -5;  // out of range reads as the nearest allowed count
    // The lowest allowed count is one row, so a negative request does not empty the list.
    EXPECT_EQ(Json(dashboardView(doc, options, now))["paymentsCard"]["rows"].size(), 1u);
}

}  // namespace
}  // namespace brightfold
