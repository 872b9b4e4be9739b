/*
 * Pins down the pay dates, goal projections, yearly totals and monthly recaps worked out from
 * incomes, payments and goals. Times are milliseconds held in doubles, and the tests pass in their
 * own now, so results do not depend on the clock. Pay dates are mostly compared as local day
 * strings through paydayDay, while yearly figures are also held against totalEarnedInWindow, which
 * ties the two calculations together. The last test sends a damaged document through
 * normalizeDocument and then through the calculations at extreme times, where returning at all is
 * most of what is checked.
 */
#include "core/forecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dates.hpp"
#include "core/engine_test_support.hpp"

namespace brightfold {
namespace {

using testing::income;
using testing::kDayMs;
using testing::kMonthMs;
using testing::local;
using testing::payment;

// Seven days of exactly 24 hours. A calendar week that contains a clock change is an hour longer
// or shorter than this.
constexpr double kWeekMs = 604800000.0;

// Works on its own copy, so the income passed in keeps its payday. The number is read by cadence:
// a weekday for weekly incomes, with 0 for Sunday and 1 for Monday, and a day of the month for the
// longer cadences.
Income withPayday(Income in, int payday) {
    in.payday = payday;
    return in;
}

// Turns the next payday into its local day, or nullopt when there is none. On the way it parses
// that day back and expects the same instant, so a payday at any other hour than local midnight
// fails here; the -1 makes an unparseable day fail too.
std::optional<std::string> paydayDay(const Income& in, double now) {
    const auto p = nextPayday(in, now);
    if (!p) return std::nullopt;
    EXPECT_EQ(p->at, parseDate(localDateString(p->at)).value_or(-1)) << "not local midnight";
    return localDateString(p->at);
}

// The target day is an argument of its own and is not taken from the date, so a caller can keep
// aiming for the 31st after passing through a shorter month. The time of day is dropped: 31
// January 15:00 plus one month gives 28 February at midnight.
TEST(AddMonthsClamped, ClampsToTheLastDayOfShorterMonths) {
    struct Case {
        double date;
        int months, day;
        double expected;
    };
    // Month steps must carry across years in both directions. From January 2025, -25 months is 24
    // back to January 2023 and one more to December 2022; November 2025 plus 2 is January 2026.
    const Case cases[] = {
        {local(2025, 1, 31, 15), 1, 31, local(2025, 2, 28)},
        {local(2024, 1, 31), 1, 31, local(2024, 2, 29)},
        {local(2025, 1, 31), 3, 31, local(2025, 4, 30)},
        {local(2025, 11, 15), 2, 15, local(2026, 1, 15)},
        {local(2025, 1, 15), -1, 20, local(2024, 12, 20)},
        {local(2025, 1, 15), -25, 1, local(2022, 12, 1)},
        {local(2025, 3, 10), 0, 10, local(2025, 3, 10)},
        {local(2025, 3, 10), 0, 0, local(2025, 3, 1)},  // out-of-range days are clamped
        {local(2025, 3, 10), 0, 99, local(2025, 3, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(localDateString(c.date) + " +" + std::to_string(c.months));
        EXPECT_EQ(addMonthsClamped(c.date, c.months, c.day), c.expected);
    }
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this result.
    EXPECT_TRUE(std::isnan(addMonthsClamped(std::nan(""), 1, 1)));
}

// Each call breaks one condition for having a payday, and the result must be empty instead of some
// default date. The monthly income that ends on 1 June is already over on 15 June, and a now that
// is not finite has no next day to look for.
TEST(NextPayday, NoneForDailyPausedEndedAndUnknownCadences) {
    const double now = local(2025, 6, 15, 12);
    Income paused = income(100, "monthly", "2025-01-01");
    paused.active = false;
    EXPECT_FALSE(nextPayday(income(10, "daily", "2025-01-01"), now));
    EXPECT_FALSE(nextPayday(paused, now));
    EXPECT_FALSE(nextPayday(income(100, "monthly", "2025-01-01", "2025-06-01"), now));
    EXPECT_FALSE(nextPayday(income(100, "hourly", "2025-01-01"), now));
    EXPECT_FALSE(nextPayday(income(100, "monthly", "2025-01-01"), std::nan("")));
    EXPECT_FALSE(
        nextPayday(income(100, "monthly", "2025-01-01"), std::numeric_limits<double>::infinity()));
    Income noStart = income(100, "monthly", std::nullopt);
    noStart.createdAt = "";
    EXPECT_FALSE(nextPayday(noStart, now));
}

// Without a payday the start day itself does not pay: an income from 22 June first pays one month
// later, on 22 July. With a payday, the first matching day after the start counts, so the 25th
// falls in the same month. 22 June 2025 is a Sunday, hence Monday the 23rd for the weekly income.
TEST(NextPayday, IncomeNotStartedYetHasOne) {
    const double now = local(2025, 6, 15, 12);
    EXPECT_EQ(paydayDay(income(100, "monthly", "2025-06-22"), now), "2025-07-22");
    EXPECT_EQ(paydayDay(withPayday(income(100, "monthly", "2025-06-22"), 25), now), "2025-06-25");
    EXPECT_EQ(paydayDay(withPayday(income(100, "weekly", "2025-06-22"), 1), now), "2025-06-23");
}

// Each anniversary is counted from the original start day, not from the previous payday. Stepping
// from the clamped 28 February would give 28 March and lose the 31st for good.
TEST(NextPayday, MonthlyAnniversaryClampsInShorterMonths) {
    const Income in = income(100, "monthly", "2025-01-31");
    struct Case {
        double now;
        const char* day;
    };
    // The next payday lies strictly after now: at midnight on 30 April that day's payday is
    // already passed over, and the answer is 31 May. The last case lies before the start and still
    // gives 28 February, the first anniversary.
    const Case cases[] = {{local(2025, 1, 31, 12), "2025-02-28"},
                          {local(2025, 2, 28, 12), "2025-03-31"},
                          {local(2025, 3, 31, 12), "2025-04-30"},
                          {local(2025, 4, 30), "2025-05-31"},
                          {local(2025, 1, 20), "2025-02-28"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(paydayDay(in, c.now), c.day);
    }
    EXPECT_EQ(paydayDay(income(100, "monthly", "2024-01-31"), local(2024, 2, 1)), "2024-02-29");
}

// An explicit payday is clamped month by month like an anniversary. It can also fall in the
// starting month: with a start on 15 January, 31 January already pays. One hour into 30 April,
// that day's midnight payday is past, so 31 May is next.
TEST(NextPayday, MonthlyPaydayThirtyOneIsTheLastDay) {
    const Income in = withPayday(income(100, "monthly", "2025-01-15"), 31);
    EXPECT_EQ(paydayDay(in, local(2025, 1, 20)), "2025-01-31");
    EXPECT_EQ(paydayDay(in, local(2025, 2, 1)), "2025-02-28");
    EXPECT_EQ(paydayDay(in, local(2025, 4, 10)), "2025-04-30");
    EXPECT_EQ(paydayDay(in, local(2025, 4, 30, 1)), "2025-05-31");
}

// The start month fixes which months pay, here January, April, July and October, and the payday
// only picks the day within them. Without a payday the day comes from the start as well, which
// gives 15 April.
TEST(NextPayday, QuarterlyFollowsTheStartMonth) {
    const Income in = withPayday(income(300, "quarterly", "2025-01-15"), 1);
    struct Case {
        double now;
        const char* day;
    };
    const Case cases[] = {{local(2025, 1, 10), "2025-04-01"},  // 1 January is before the start
                          {local(2025, 1, 20), "2025-04-01"}, {local(2025, 4, 1, 12), "2025-07-01"},
                          {local(2025, 7, 2), "2025-10-01"},  {local(2025, 10, 2), "2026-01-01"},
                          {local(2030, 12, 31), "2031-01-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(paydayDay(in, c.now), c.day);
    }
    EXPECT_EQ(paydayDay(income(300, "quarterly", "2025-01-15"), local(2025, 3, 1)), "2025-04-15");
}

// A start on 29 February pays on the 28th in a common year. In the last case the payday moves the
// date within the start month: 1 May 2025 has passed by 10 May, so the next one is a year later.
TEST(NextPayday, YearlyAnniversaryAndPayday) {
    EXPECT_EQ(paydayDay(income(1200, "yearly", "2024-02-29"), local(2024, 3, 1)), "2025-02-28");
    EXPECT_EQ(paydayDay(income(1200, "yearly", "2020-05-10"), local(2025, 5, 10, 12)),
              "2026-05-10");
    EXPECT_EQ(paydayDay(withPayday(income(1200, "yearly", "2020-05-10"), 1), local(2025, 5, 10)),
              "2026-05-01");
}

// The answer is the next midnight that opens the chosen weekday. At 9:00 on Monday 16 June that
// day's midnight is gone, so the 23rd follows, while one millisecond before that midnight the 16th
// is still ahead.
TEST(NextPayday, WeeklyOnAPayWeekday) {
    const Income monday = withPayday(income(100, "weekly", "2025-01-01"), 1);
    EXPECT_EQ(paydayDay(monday, local(2025, 6, 16, 9)), "2025-06-23");  // a Monday morning
    EXPECT_EQ(paydayDay(monday, local(2025, 6, 15, 9)), "2025-06-16");  // a Sunday
    EXPECT_EQ(paydayDay(monday, local(2025, 6, 16) - 1), "2025-06-16");
    const Income sunday = withPayday(income(100, "weekly", "2025-01-01"), 0);
    EXPECT_EQ(paydayDay(sunday, local(2025, 6, 16, 9)), "2025-06-22");
}

// These paydays are counted in whole multiples of kWeekMs from the start, not in calendar days.
// After a clock change they can land an hour off midnight, so the test checks the instants
// themselves; paydayDay would reject them.
TEST(NextPayday, WeeklyWithoutPaydayIsWholeWeeksAfterTheStart) {
    const Income in = income(100, "weekly", "2025-03-01");
    const double start = local(2025, 3, 1);
    for (double now : {start - 30 * kDayMs, start, start + 1, start + kWeekMs - 1, start + kWeekMs,
                       start + 100 * kDayMs + 5, local(2025, 11, 5, 1)}) {
        const auto p = nextPayday(in, now);
        ASSERT_TRUE(p);
        EXPECT_GT(p->at, now);
        EXPECT_GE(p->at, start + kWeekMs);
        EXPECT_EQ(std::fmod(p->at - start, kWeekMs), 0.0);
        // Once the income has started, the wait is at most one week. Before that, the time left
        // until the start is added: 30 days ahead of it the first payday is 37 days away.
        EXPECT_LE(p->at - now, kWeekMs + (now < start ? start - now : 0));
    }
}

// The end day is exclusive, as the income stops at the midnight that opens it. A payday on 30 June
// is therefore lost with an end on 30 June, while the 29th still pays.
TEST(NextPayday, UntilCutsThePaydayOnThatDay) {
    EXPECT_FALSE(nextPayday(withPayday(income(100, "monthly", "2025-01-01", "2025-06-30"), 30),
                            local(2025, 6, 10)));
    EXPECT_EQ(paydayDay(withPayday(income(100, "monthly", "2025-01-01", "2025-06-30"), 29),
                        local(2025, 6, 10)),
              "2025-06-29");
}

// What counts as out of range depends on the cadence: 0 is Sunday for a weekly income but no day
// of a month. The weekly case can use paydayDay because its start and payday are only one week
// apart in June.
TEST(NextPayday, OutOfRangePaydayFallsBackToTheAnniversary) {
    const double now = local(2025, 6, 15);
    EXPECT_EQ(paydayDay(withPayday(income(100, "monthly", "2025-01-20"), 0), now), "2025-06-20");
    EXPECT_EQ(paydayDay(withPayday(income(100, "monthly", "2025-01-20"), 45), now), "2025-06-20");
    EXPECT_EQ(paydayDay(withPayday(income(100, "weekly", "2025-06-11"), 9), now),
              localDateString(local(2025, 6, 11) + kWeekMs));
}

TEST(NextPayday, CarriesTheCurrentAmount) {
    const auto p = nextPayday(income(49.5, "monthly", "2025-01-01"), local(2025, 6, 15));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->amount, 49.5);
}

// The amounts 1 to 6 serve as labels for the expected order. Without a limit three paydays come
// back, and the daily income yields none, so a limit of 10 returns five. Incomes 2 and 5 share 17
// June, which needs a stable order to keep 2 first.
TEST(UpcomingPaydays, TheSoonestInOrderTiesKeepListOrder) {
    const double now = local(2025, 6, 15, 12);
    const std::vector<Income> incomes = {
        withPayday(income(1, "monthly", "2025-01-01"), 20),  // 06-20
        withPayday(income(2, "monthly", "2025-01-01"), 17),  // 06-17
        withPayday(income(3, "monthly", "2025-01-01"), 30),  // 06-30
        income(4, "daily", "2025-01-01"),                    // none
        withPayday(income(5, "monthly", "2025-01-01"), 17),  // 06-17, after #2
        withPayday(income(6, "monthly", "2025-01-01"), 16),  // 06-16
    };
    const auto paydays = upcomingPaydays(incomes, now);
    ASSERT_EQ(paydays.size(), 3u);
    EXPECT_EQ(paydays[0].amount, 6);
    EXPECT_EQ(paydays[1].amount, 2);
    EXPECT_EQ(paydays[2].amount, 5);
    EXPECT_EQ(paydays[1].index, 1u);
    // Entries point into the caller's vector, so that vector must outlive them and must not be
    // resized while they are in use.
    EXPECT_EQ(paydays[1].income, &incomes[1]);
    EXPECT_EQ(upcomingPaydays(incomes, 10, now).size(), 5u);
    EXPECT_TRUE(upcomingPaydays(incomes, 0, now).empty());
    EXPECT_TRUE(upcomingPaydays({}, now).empty());
}

// The baseline is the MRR just before the month opens. An income starting on 1 June therefore
// counts as a change, and the one that ended on 5 June is still part of the baseline and so lowers
// the result.
TEST(MrrChangeThisMonth, CountsChangesSinceTheFirst) {
    const double now = local(2025, 6, 15, 12);
    const std::vector<Income> incomes = {
        income(100, "monthly", "2025-01-01"), income(40, "monthly", "2025-06-10"),
        income(25, "monthly", "2025-06-01"), income(10, "monthly", "2025-02-01", "2025-06-05")};
    const double mrr = totalMrr(incomes, now);
    EXPECT_DOUBLE_EQ(mrr, 165);
    // Before the month: 100 + 10. Now: 165.
    EXPECT_DOUBLE_EQ(mrrChangeThisMonth(incomes, mrr, now), 55);
    EXPECT_DOUBLE_EQ(mrrChangeThisMonth({}, 0, now), 0);
}

// The remaining amount stays in the goal's own metric, while the need is given in MRR. An ARR
// target of 60000 less 4000 * 12 leaves 12000; that is 1000 of MRR, spread over the six months to
// the deadline. Without growth there is no projected date.
TEST(GoalProjection, ArrGoalNeedsMrrPerMonthToMeetTheDeadline) {
    Goal goal;
    goal.metric = "arr";
    goal.target = 60000;
    goal.deadline = "2026-01-01";
    const double now = local(2026, 1, 1) - 6 * kMonthMs;
    const std::vector<MrrPoint> flat = {{now - 400 * kDayMs, 4000}};  // no growth
    const GoalProjection p = goalProjection(goal, flat, 4000, now);
    EXPECT_EQ(p.remaining, 12000);
    ASSERT_TRUE(p.neededMrrPerMonth);
    EXPECT_NEAR(*p.neededMrrPerMonth, 1000.0 / 6, 1e-9);
    EXPECT_FALSE(p.overdue);
    EXPECT_FALSE(p.projectedAt);
}

// A deadline means the midnight that opens its day, so at 9:00 on that day it has passed. Reaching
// the target overrides this and also removes the need and the projection. The empty vectors are
// typed because goalProjection accepts both incomes and timeline points, and a bare {} would not
// choose between them.
TEST(GoalProjection, DeadlineTodayIsOverdueUnlessReached) {
    Goal goal;
    goal.target = 1000;
    goal.deadline = "2025-06-15";
    const double now = local(2025, 6, 15, 9);
    EXPECT_TRUE(goalProjection(goal, std::vector<Income>{}, 500, now).overdue);
    const GoalProjection reached = goalProjection(goal, std::vector<Income>{}, 1000, now);
    EXPECT_FALSE(reached.overdue);
    EXPECT_FALSE(reached.neededMrrPerMonth);
    EXPECT_FALSE(reached.projectedAt);
    EXPECT_EQ(reached.remaining, 0);
    goal.deadline = "someday";  // unreadable: no deadline
    EXPECT_FALSE(goalProjection(goal, std::vector<Income>{}, 500, now).overdue);
}

// A timeline value holds until the next point, so the MRR 90 days ago is the 1000 set 200 days
// ago. The rise of 600 counts as three months at 200 each, and the missing 1000 then takes five
// months. At 150 months no date is given. The ARR goal of 31200 is the same 2600 of MRR and must
// give the same date.
TEST(GoalProjection, ProjectsAtTheGrowthOfTheLastNinetyDays) {
    const double now = local(2025, 6, 15, 12);
    const std::vector<MrrPoint> timeline = {{now - 200 * kDayMs, 1000}, {now - 10 * kDayMs, 1600}};
    Goal goal;
    goal.target = 2600;
    const GoalProjection p = goalProjection(goal, timeline, 1600, now);
    ASSERT_TRUE(p.projectedAt);
    EXPECT_DOUBLE_EQ(*p.projectedAt, now + 5 * kMonthMs);
    goal.target = 1600 + 30000;  // 150 months away
    EXPECT_FALSE(goalProjection(goal, timeline, 1600, now).projectedAt);
    goal.target = 2600;
    EXPECT_FALSE(goalProjection(goal, timeline, 1000, now).projectedAt);  // no growth
    Goal arr;
    arr.metric = "arr";
    arr.target = 2600 * 12;
    const GoalProjection pa = goalProjection(arr, timeline, 1600, now);
    ASSERT_TRUE(pa.projectedAt);
    EXPECT_DOUBLE_EQ(*pa.projectedAt, now + 5 * kMonthMs);
}

// The timeline is built from the start dates here: 1000 ninety days ago and 1600 since 1 June, so
// the growth is again 200 a month and the goal is five months away.
TEST(GoalProjection, FromIncomesUsesTheirTimeline) {
    const double now = local(2025, 6, 15, 12);
    const std::vector<Income> incomes = {income(1000, "monthly", "2024-01-01"),
                                         income(600, "monthly", "2025-06-01")};
    Goal goal;
    goal.target = 2600;
    goal.deadline = "2027-01-01";
    const GoalProjection p = goalProjection(goal, incomes, totalMrr(incomes, now), now);
    ASSERT_TRUE(p.projectedAt);
    EXPECT_DOUBLE_EQ(*p.projectedAt, now + 5 * kMonthMs);
    EXPECT_TRUE(p.neededMrrPerMonth);  // both figures are given; views prefer the need
}

TEST(YearlyTotals, YearsNewestFirstSkippingEmptyOnes) {
    const double now = local(2024, 7, 1);
    const std::vector<Income> incomes = {income(100, "monthly", "2021-01-01", "2022-01-01"),
                                         income(50, "monthly", "2023-01-01")};
    const std::vector<Payment> payments = {payment(30, "2024-02-02"), payment(99, "2025-01-01")};
    const auto totals = yearlyTotals(incomes, payments, now);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].year, 2024);
    EXPECT_EQ(totals[1].year, 2023);
    EXPECT_EQ(totals[2].year, 2021);
    for (const YearTotal& y : totals) {
        SCOPED_TRACE(y.year);
        const TimeWindow window{local(y.year, 1, 1), local(y.year + 1, 1, 1)};
        EXPECT_NEAR(y.recurring, totalEarnedInWindow(incomes, window, now), 1e-9);
        EXPECT_EQ(y.total, y.recurring + y.paid);
    }
    EXPECT_EQ(totals[0].paid, 30);  // the 2025 payment counts in no year
    EXPECT_NEAR(totals[0].recurring, 50 * (now - local(2024, 1, 1)) / kMonthMs, 1e-9);
}

// The threshold is inclusive: 0.5 keeps 2023, while 0.49 drops 2024. Payments alone are enough to
// create a year.
TEST(YearlyTotals, KeepsYearsWithHalfAUnitOrMore) {
    const double now = local(2025, 7, 1);
    const auto totals = yearlyTotals(
        {}, {payment(0.5, "2023-03-01"), payment(0.49, "2024-03-01"), payment(2, "2025-03-01")},
        now);
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].year, 2025);
    EXPECT_EQ(totals[1].year, 2023);
}

// Pausing removes an income from past years too, not just from the current one. A NaN now has no
// current year to stop at, so the list is empty.
TEST(YearlyTotals, PausedIncomesCountNowhere) {
    Income paused = income(100, "monthly", "2020-01-01");
    paused.active = false;
    EXPECT_TRUE(yearlyTotals({paused}, {}, local(2025, 7, 1)).empty());
    EXPECT_TRUE(yearlyTotals({}, {}, local(2025, 7, 1)).empty());
    EXPECT_TRUE(yearlyTotals({income(100, "monthly", "2020-01-01")}, {}, std::nan("")).empty());
}

// The rate changes inside 2024, so that year mixes two months at 100 with ten at 200. The yearly
// income adds a single day to 2023. Both are places where a sum taken year by year could drift
// from totalEarnedInWindow.
TEST(YearlyTotals, FollowsRatesAcrossYearBoundaries) {
    Income in = income(200, "monthly", "2023-07-01");
    in.rates = {{"2023-07-01", 100, "monthly", Json::object()},
                {"2024-03-01", 200, "monthly", Json::object()}};
    const std::vector<Income> incomes = {in, income(12, "yearly", "2023-12-31")};
    const double now = local(2025, 2, 10, 8);
    const auto totals = yearlyTotals(incomes, {}, now);
    ASSERT_EQ(totals.size(), 3u);
    for (const YearTotal& y : totals) {
        const TimeWindow window{local(y.year, 1, 1), local(y.year + 1, 1, 1)};
        EXPECT_NEAR(y.recurring, totalEarnedInWindow(incomes, window, now), 1e-9) << y.year;
    }
}

// The amounts 1, 2, 4 and 8 give each selection of payments its own sum, so 6 can only mean the
// two in February, on its first and last days. The MRR is taken as the month closes, 100 + 50, and
// the delta is the difference from its opening value of 100.
TEST(LastMonthRecap, OnTheFirstOfMarchCoversFebruary) {
    const double now = local(2025, 3, 1, 9);
    const std::vector<Income> incomes = {income(100, "monthly", "2024-11-01"),
                                         income(50, "monthly", "2025-02-10"),
                                         income(70, "monthly", "2025-03-01")};
    const std::vector<Payment> payments = {payment(1, "2025-01-31"), payment(2, "2025-02-01"),
                                           payment(4, "2025-02-28"), payment(8, "2025-03-01")};
    const MonthRecap recap = lastMonthRecap(incomes, payments, now);
    EXPECT_EQ(recap.month, local(2025, 2, 1));
    EXPECT_EQ(recap.mrr, 150);  // the income of 1 March opens March
    EXPECT_EQ(recap.delta, 50);
    EXPECT_EQ(recap.paid, 6);
}

// The month before January belongs to the previous year. Nothing was running when December opened,
// so the whole MRR of 100 is also the delta.
TEST(LastMonthRecap, InJanuaryCoversDecember) {
    const MonthRecap recap = lastMonthRecap({income(100, "monthly", "2024-12-05")},
                                            {payment(3, "2024-12-31")}, local(2025, 1, 20));
    EXPECT_EQ(recap.month, local(2024, 12, 1));
    EXPECT_EQ(recap.mrr, 100);
    EXPECT_EQ(recap.delta, 100);
    EXPECT_EQ(recap.paid, 3);
}

}  // namespace
}  // namespace brightfold

namespace brightfold {
namespace {

// Damaged or extreme documents give defined results from every operation:
// nothing throws, crashes or trips the sanitizers.
TEST(Engine, DamagedAndExtremeDocumentsGiveDefinedResults) {
    // The entries mix wrong types, impossible dates, an end before its start, paydays at the
    // limits of int and items that are no records at all. Adding the two payments of 1e308 exceeds
    // the largest double and gives infinity, so later steps must cope with that as well.
    const Json stored = Json::parse(R"({
      "incomes": [
        {"amount": "49", "cadence": "monthly", "since": "2025-01-01"},
        {"amount": 1e308, "cadence": "daily", "since": "0000-01-01"},
        {"amount": -1e308, "cadence": "daily", "since": "0000-01-01", "until": "9999-12-31"},
        {"amount": 5, "cadence": "weekly", "payday": 2147483647, "since": "9999-12-31"},
        {"amount": 5, "cadence": "monthly", "payday": -2147483648, "since": "1900-02-29"},
        {"amount": 5, "cadence": "quarterly", "payday": 31, "since": "2025-99-99"},
        {"amount": 5, "cadence": "yearly", "since": "2025-06-01", "until": "2020-01-01"},
        {"amount": 5, "cadence": 12, "since": [], "until": {}, "createdAt": 3},
        {"amount": 5, "cadence": "monthly", "rates": [
            {"from": "zzz", "amount": "x", "cadence": null}, 7,
            {"from": "2025-02-30", "amount": 1e300, "cadence": "weekly"},
            {"from": "", "amount": 3, "cadence": "monthly"}]},
        "not a record", null, 17
      ],
      "payments": [{"amount": 1e308, "date": "2025-01-01"}, {"amount": 1e308, "date": "2025-01-02"},
                   {"date": 5}, {"amount": 2, "date": "0001-01-01"}],
      "goals": [{"target": "1000", "metric": 5, "deadline": "2020-13-45"}, 3]
    })");
    const DataDocument doc = normalizeDocument(stored);
    // Converting a double to an integer type that cannot hold it is undefined in C++. Values such
    // as 1e300, NaN and the infinities must therefore be caught before they reach calendar
    // arithmetic.
    const double nows[] = {0,
                           -1e15,
                           local(2025, 6, 15, 12),
                           8.64e15,
                           -8.64e15,
                           1e300,
                           std::nan(""),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
    for (double now : nows) {
        SCOPED_TRACE(now);
        (void)totalMrr(doc.incomes, now);
        (void)totalEarnedAllTime(doc.incomes, now);
        (void)totalEarnedInWindow(doc.incomes, summerWindow(now), now);
        (void)paymentsThisYear(doc.payments, now);
        (void)upcomingPaydays(doc.incomes, 100, now);
        (void)mrrChangeThisMonth(doc.incomes, totalMrr(doc.incomes, now), now);
        for (const Goal& g : doc.goals) {
            (void)goalProgress(g, totalMrr(doc.incomes, now));
            (void)goalProjection(g, doc.incomes, totalMrr(doc.incomes, now), now);
        }
        const auto totals = yearlyTotals(doc.incomes, doc.payments, now);
        // A list with one entry per year stays below this bound even at the largest calendar time
        // used: 8.64e15 ms is 100 million days, which reaches about the year 275760.
        EXPECT_LT(totals.size(), 300000u);
        (void)lastMonthRecap(doc.incomes, doc.payments, now);
        // The smallest int is written as a subtraction because 2147483648 does not fit in int. Its
        // negation would have a wider type, and the braced list needs a single one.
        for (int months : {0, 1, -1, 2147483647, -2147483647 - 1}) {
            for (int day : {0, 31, 2147483647}) (void)addMonthsClamped(now, months, day);
        }
    }
    const auto timeline = mrrTimeline(doc.incomes);
    // Points must be strictly increasing, so two changes at the same instant have to share one
    // point. Starting at 1 avoids size() - 1, which would wrap around on an empty timeline.
    for (std::size_t i = 1; i < timeline.size(); ++i) EXPECT_LT(timeline[i - 1].t, timeline[i].t);
    // Nothing was lost: a save writes every entry back.
    EXPECT_EQ(toJson(doc)["incomes"].size(), stored["incomes"].size());
    EXPECT_EQ(toJson(doc)["goals"].size(), stored["goals"].size());
}

}  // namespace
}  // namespace brightfold
