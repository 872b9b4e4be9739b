/*
 * Checks how recurring incomes become monthly revenue, rate periods, accrued earnings, a timeline
 * of totals and goal progress. The current moment is passed in as a local time in milliseconds, so
 * no expectation depends on the day the tests run. Periods are half-open: an income counts from
 * the midnight of its first day and no longer counts on its end date. The tests build on each
 * other, from the cadence factors through the periods of one income to sums over lists; the large
 * timeline test derives its expected points from ratePeriods, so a fault there should be looked
 * for in the period tests first.
 */
#include "core/revenue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/dates.hpp"
#include "core/engine_test_support.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"

namespace brightfold {
namespace {

using testing::income;
using testing::kDayMs;
using testing::kMonthMs;
using testing::local;
using testing::payment;

// Stands for the end of a period that has no end date, and for the bounds of a window that takes
// in all time.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compared exactly, so a rounded factor such as 4.33 for weekly would fail. Text that is no
// cadence, including one in the wrong case, gives 0, and an income with it adds nothing to a
// total.
TEST(Cadence, FactorsAreTheUnroundedFractions) {
    EXPECT_EQ(cadenceFactor("daily"), 365.0 / 12.0);
    EXPECT_EQ(cadenceFactor("weekly"), 52.0 / 12.0);
    EXPECT_EQ(cadenceFactor("monthly"), 1.0);
    EXPECT_EQ(cadenceFactor("quarterly"), 1.0 / 3.0);
    EXPECT_EQ(cadenceFactor("yearly"), 1.0 / 12.0);
    EXPECT_EQ(cadenceFactor("fortnightly"), 0.0);
    EXPECT_EQ(cadenceFactor(""), 0.0);
    EXPECT_EQ(cadenceFactor("Monthly"), 0.0);
}

// Texts that differ from a cadence in one character anywhere, or in length,
// count as no cadence.
TEST(Cadence, NearMissesAreUnknown) {
    // The last entry has the length of "daily" but consists of bytes that are negative where char
    // is signed.
    for (const char* text : {"dailY",     "Daily",      "daily ",
                             "dail",      "dailyy",     "quarterlY",
                             "quarterl",  "quartErly",  "quarTerly",
                             "Quarterly", "quarterlyy", "qarterly",
                             "monthlY",   "monthl",     "mOnthly",
                             "montHly",   "weekl",      "weeklY",
                             "yearlY",    "yEarly",     "yearl",
                             "yearly\n",  "weekly.",    "yearlies",
                             "dialy",     "m",          "\xff\xff\xff\xff\xff"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(cadenceFactor(text), 0.0);
    }
    // The view is eight characters long and includes the null, so it is not "monthly". A
    // comparison that stopped at the null would wrongly accept it.
    EXPECT_EQ(cadenceFactor(std::string_view("monthly\0", 8)), 0.0);
    // The view ends after "weekly"; the two characters behind it are not part of the text and must
    // not affect the result.
    EXPECT_EQ(cadenceFactor(std::string_view("weeklyXX", 6)), 52.0 / 12.0);
}

TEST(Cadence, LabelsAndOrder) {
    EXPECT_EQ(cadences.size(), 5u);
    EXPECT_EQ(cadences.front(), "daily");
    EXPECT_EQ(cadences.back(), "yearly");
    EXPECT_EQ(cadenceLabel("daily"), "per day");
    EXPECT_EQ(cadenceLabel("weekly"), "per week");
    EXPECT_EQ(cadenceLabel("monthly"), "per month");
    EXPECT_EQ(cadenceLabel("quarterly"), "per quarter");
    EXPECT_EQ(cadenceLabel("yearly"), "per year");
    // An unknown cadence still gets a label, made from its own text, although its factor is 0.
    EXPECT_EQ(cadenceLabel("biweekly"), "per biweekly");
    EXPECT_TRUE(isKnownCadence("quarterly"));
    EXPECT_FALSE(isKnownCadence("hourly"));
    // A twelfth of 365 days: 365 * 86400000 / 12. This is the same year length that the daily
    // factor uses.
    EXPECT_EQ(averageMonthMs, 2628000000.0);
}

TEST(IncomeMrr, NormalisesEachCadence) {
    const double now = local(2025, 6, 15, 12);
    struct Case {
        double amount;
        const char* cadence;
        double mrr;
    };
    const Case cases[] = {{100, "monthly", 100},
                          {100, "weekly", 100 * 52.0 / 12.0},
                          {10, "daily", 10 * 365.0 / 12.0},
                          {1200, "yearly", 100},
                          {300, "quarterly", 100},
                          {100, "hourly", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cadence);
        EXPECT_DOUBLE_EQ(incomeMrr(income(c.amount, c.cadence, "2025-01-01"), now), c.mrr);
    }
    // Written as decimals, so that these two checks don't repeat the fractions used in the table:
    // 100 * 52 / 12 is 433.33 and 10 * 365 / 12 is 304.17.
    EXPECT_NEAR(incomeMrr(income(100, "weekly", "2025-01-01"), now), 433.3333333, 1e-6);
    EXPECT_NEAR(incomeMrr(income(10, "daily", "2025-01-01"), now), 304.1666667, 1e-6);
}

TEST(IncomeMrr, CountsOnlyRunningActiveIncomes) {
    const double now = local(2025, 6, 15, 12);
    Income paused = income(100, "monthly", "2025-01-01");
    paused.active = false;
    EXPECT_EQ(incomeMrr(paused, now), 0);
    EXPECT_EQ(incomeMrr(income(100, "monthly", "2025-06-16"), now), 0);  // starts tomorrow
    // An end date of today has ended since midnight, so at noon the income counts nothing; with
    // tomorrow's date it still counts in full.
    EXPECT_EQ(incomeMrr(income(100, "monthly", "2025-01-01", "2025-06-15"), now), 0);
    EXPECT_EQ(incomeMrr(income(100, "monthly", "2025-01-01", "2025-06-16"), now), 100);
    EXPECT_EQ(incomeMrr(income(100, "monthly", std::nullopt), now), 100);  // no since: started
    // With a rate history the rate in force counts, as the chart draws it.
    Income changed = income(120, "monthly", "2025-01-01");
    // The history says 100 while the stored amount says 120, and the history wins.
    changed.rates = {{"2025-01-01", 100, "monthly", Json::object()}};
    EXPECT_EQ(incomeMrr(changed, now), 100);
    // Entries out of day order count in day order; of two on one day, the
    // one listed later, as the chart has it.
    Income listed = income(120, "monthly", "2025-01-01");
    // In day order the rates are 100, 300, 350 and 700. By 15 June the two March entries have
    // begun and the July one has not, so 350, the later listed of the March pair, is in force.
    listed.rates = {{"2025-03-01", 300, "monthly", Json::object()},
                    {"2025-01-01", 100, "monthly", Json::object()},
                    {"2025-03-01", 350, "monthly", Json::object()},
                    {"2025-07-01", 700, "monthly", Json::object()}};
    EXPECT_EQ(incomeMrr(listed, now), 350);
    EXPECT_EQ(currentRateIndex(listed, now), 2u);
    EXPECT_EQ(totalMrr({listed, changed}, now), 450);
}

TEST(IsEnded, UntilTodayHasEndedSinceLocalMidnight) {
    const Income in = income(100, "monthly", "2025-01-01", "2025-06-15");
    // One millisecond before the midnight of the end date the income still runs; at that midnight
    // it has ended.
    EXPECT_FALSE(isEnded(in, local(2025, 6, 15) - 1));
    EXPECT_TRUE(isEnded(in, local(2025, 6, 15)));
    EXPECT_FALSE(isEnded(income(1, "monthly", "2025-01-01", ""), local(2030, 1, 1)));
    // An end date that can't be read counts as no end, even years later.
    EXPECT_FALSE(isEnded(income(1, "monthly", "2025-01-01", "soon"), local(2030, 1, 1)));
}

TEST(IsNotStarted, SinceAfterNow) {
    const Income in = income(100, "monthly", "2025-06-16");
    // The mirror of isEnded: the midnight of the first day already counts as started. An income
    // without a since has started at any time, even in 1900.
    EXPECT_TRUE(isNotStarted(in, local(2025, 6, 16) - 1));
    EXPECT_FALSE(isNotStarted(in, local(2025, 6, 16)));
    EXPECT_FALSE(isNotStarted(income(1, "monthly", std::nullopt), local(1900, 1, 1)));
    EXPECT_FALSE(isNotStarted(income(1, "monthly", ""), local(1900, 1, 1)));
}

TEST(TotalMrr, SumsTheList) {
    const double now = local(2025, 6, 15);
    const std::vector<Income> incomes = {income(100, "monthly", "2025-01-01"),
                                         income(1200, "yearly", "2025-01-01"),
                                         income(50, "monthly", "2026-01-01")};
    // 100 a month plus 1200 / 12 = 100 for the yearly one; the third starts in 2026 and adds
    // nothing yet.
    EXPECT_DOUBLE_EQ(totalMrr(incomes, now), 200);
    EXPECT_EQ(totalMrr({}, now), 0);
}

TEST(RatePeriods, SinglePeriodFromSinceToUntil) {
    const auto periods = ratePeriods(income(300, "quarterly", "2025-01-01", "2025-07-01"));
    ASSERT_EQ(periods.size(), 1u);
    // The rate is held per month, so 300 a quarter becomes 100, and the end is the midnight of the
    // until date.
    EXPECT_EQ(periods[0], (RatePeriod{local(2025, 1, 1), local(2025, 7, 1), 100}));
    const auto open = ratePeriods(income(100, "monthly", "2025-01-01"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].to, kInf);
}

TEST(RatePeriods, WithoutSinceStartsAtCreation) {
    Income in = income(100, "monthly", std::nullopt);
    in.createdAt = "2025-03-05T12:34:56.789Z";
    const auto periods = ratePeriods(in);
    ASSERT_EQ(periods.size(), 1u);
    // The creation time is kept to the millisecond and not moved to a local midnight, as the
    // trailing 789 shows.
    EXPECT_EQ(periods[0].from, 1741178096789.0);
}

TEST(RatePeriods, UntilEqualToSinceGivesNone) {
    // An end on or before the start leaves no period at all, where a zero or negative length would
    // upset sums built on the periods.
    EXPECT_TRUE(ratePeriods(income(100, "monthly", "2025-03-01", "2025-03-01")).empty());
    EXPECT_TRUE(ratePeriods(income(100, "monthly", "2025-03-01", "2025-02-01")).empty());
}

TEST(RatePeriods, FollowTheRateHistory) {
    Income in = income(200, "monthly", "2025-03-01");
    in.rates = {{"2025-06-01", 200, "monthly", Json::object()},  // unsorted on purpose
                {"2025-01-01", 100, "monthly", Json::object()}};
    // The entries are taken in day order. The one from January lies before since, so its 100
    // begins only on 1 March, and the June entry closes that period and opens the next.
    const auto periods = ratePeriods(in);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0], (RatePeriod{local(2025, 3, 1), local(2025, 6, 1), 100}));
    EXPECT_EQ(periods[1], (RatePeriod{local(2025, 6, 1), kInf, 200}));
}

// A raise from $2,000 to $2,500 a month recorded today for the first of next
// month: every current figure keeps $2,000 until that day, as the chart does.
TEST(IncomeMrr, ARateChangeDatedLaterCountsFromItsDay) {
    DataDocument doc = defaultDocument();
    Income in = income(2000, "monthly", "2025-01-01");
    // The raise is stored at once in in.amount, but the history keeps the old rate as entry 0 and
    // the new one as entry 1. Code that read the amount directly would show 2500 too early.
    recordRateChange(in, "2025-06-01", 2500, "monthly");
    EXPECT_EQ(in.amount, 2500);  // the stored amount is the newest rate
    doc.incomes.push_back(in);
    Goal goal;
    goal.name = "Three k";
    goal.target = 3000;
    doc.goals.push_back(goal);

    const double before = local(2025, 5, 20, 12);
    const double after = local(2025, 6, 1, 12);
    EXPECT_EQ(incomeMrr(in, before), 2000);
    EXPECT_EQ(incomeMrr(in, local(2025, 5, 31, 23, 59)), 2000);
    EXPECT_EQ(incomeMrr(in, after), 2500);
    EXPECT_EQ(totalMrr(doc.incomes, before), 2000);
    EXPECT_EQ(currentRateIndex(in, before), 0u);
    EXPECT_EQ(currentRateIndex(in, after), 1u);

    // The change is measured from the start of the month that holds the given time. In May nothing
    // has changed; on 1 June the raise at that day's midnight belongs to June, so 2500 - 2000 =
    // 500.
    EXPECT_EQ(mrrChangeThisMonth(doc.incomes, totalMrr(doc.incomes, before), before), 0);
    EXPECT_EQ(mrrChangeThisMonth(doc.incomes, totalMrr(doc.incomes, after), after), 500);
    EXPECT_EQ(trayTitle(doc, before), "$2k");
    EXPECT_EQ(trayTitle(doc, after), "$2.5k");
    // The goal counts down from the rate in force: 3000 - 2000 before the raise, 3000 - 2500 after
    // it.
    EXPECT_EQ(goalProjection(goal, doc.incomes, totalMrr(doc.incomes, before), before).remaining,
              1000);
    EXPECT_EQ(goalProjection(goal, doc.incomes, totalMrr(doc.incomes, after), after).remaining,
              500);

    // Rates written out of order, or with a day that cannot be read.
    Income odd = income(300, "monthly", "2025-01-01");
    // The entry dated "someday" is passed over. In May the January rate of 100 applies although it
    // is listed second, and from 1 September the 300 does.
    odd.rates = {{"2025-09-01", 300, "monthly", {}, {}},
                 {"2025-01-01", 100, "monthly", {}, {}},
                 {"someday", 900, "monthly", {}, {}}};
    EXPECT_EQ(incomeMrr(odd, before), 100);
    EXPECT_EQ(incomeMrr(odd, local(2025, 9, 2)), 300);
}

TEST(RatePeriods, EntryBeforeSinceThatIsNotFirstTakesEffectAtSince) {
    Income in = income(300, "monthly", "2025-03-01");
    in.rates = {{"2025-01-01", 100, "monthly", Json::object()},
                {"2025-02-01", 200, "monthly", Json::object()},
                {"2025-05-01", 1200, "yearly", Json::object()}};
    // Both the January and the February entry lie before since. The later of them is in force on 1
    // March, so the first period has 200 and the 100 never gets one. From May, 1200 a year is 100
    // a month.
    const auto periods = ratePeriods(in);
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0], (RatePeriod{local(2025, 3, 1), local(2025, 5, 1), 200}));
    EXPECT_EQ(periods[1], (RatePeriod{local(2025, 5, 1), kInf, 100}));
}

TEST(RatePeriods, RatesAfterUntilAreCut) {
    Income in = income(200, "monthly", "2025-01-01", "2025-04-01");
    in.rates = {{"2025-01-01", 100, "monthly", Json::object()},
                {"2025-06-01", 200, "monthly", Json::object()}};
    // The June entry would begin after the income has ended, so it makes no period, and the first
    // one stops at until and not at the next entry.
    const auto periods = ratePeriods(in);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0], (RatePeriod{local(2025, 1, 1), local(2025, 4, 1), 100}));
}

TEST(RatePeriods, UnreadableDatesHaveADefinedMeaning) {
    // An unreadable since falls back to createdAt.
    Income badSince = income(100, "monthly", "March");
    badSince.createdAt = "2025-03-05T00:00:00.000Z";
    ASSERT_EQ(ratePeriods(badSince).size(), 1u);
    EXPECT_EQ(ratePeriods(badSince)[0].from, 1741132800000.0);
    // No readable start at all: no periods.
    Income noStart = income(100, "monthly", std::nullopt);
    noStart.createdAt = "";
    EXPECT_TRUE(ratePeriods(noStart).empty());
    // An unreadable until counts as none.
    EXPECT_EQ(ratePeriods(income(100, "monthly", "2025-01-01", "never"))[0].to, kInf);
    // A later rate entry with an unreadable day marks no change.
    Income badRate = income(100, "monthly", "2025-01-01");
    // The readable entry stays in force without an end: an entry that can't be placed in time
    // neither closes the period nor opens another.
    badRate.rates = {{"2025-01-01", 100, "monthly", Json::object()},
                     {"June", 500, "monthly", Json::object()}};
    const auto periods = ratePeriods(badRate);
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].mrr, 100);
}

TEST(EarnedInWindow, AccruesByTheMillisecondUpToNow) {
    const double start = local(2025, 1, 1);
    Income in = income(100, "monthly", "2025-01-01");
    // Earnings grow in proportion to the time run, measured in average months: one such month
    // earns the monthly amount and half of one earns half. Before the start the result is 0 and
    // not negative.
    EXPECT_EQ(earnedAllTime(in, start + kMonthMs), 100);
    EXPECT_EQ(earnedAllTime(in, start + kMonthMs / 2), 50);
    EXPECT_EQ(earnedAllTime(in, start), 0);
    EXPECT_EQ(earnedAllTime(in, start - kDayMs), 0);
    EXPECT_LT(earnedAllTime(in, start + 1000), earnedAllTime(in, start + 2000));
    // Until stops the growth.
    Income ended = income(100, "monthly", "2025-01-01", "2025-02-01");
    // Measured between the two local midnights, so the expected value holds in any time zone. With
    // 31 days of 24 hours, 100 a month earns about 101.92.
    const double ran = local(2025, 2, 1) - start;
    EXPECT_DOUBLE_EQ(earnedAllTime(ended, local(2026, 1, 1)), 100 * ran / kMonthMs);
    EXPECT_EQ(earnedAllTime(ended, local(2026, 1, 1)), earnedAllTime(ended, local(2027, 1, 1)));
}

TEST(EarnedInWindow, OnlyTheOverlapCounts) {
    const double start = local(2025, 1, 1);
    const Income in = income(100, "monthly", "2025-01-01");
    // The window is the income's second month. What counts is the overlap of period, window and
    // time up to now: long after it 100, halfway through it 50, and at its first moment 0.
    const TimeWindow window{start + kMonthMs, start + 2 * kMonthMs};
    EXPECT_DOUBLE_EQ(earnedInWindow(in, window, start + 10 * kMonthMs), 100);
    EXPECT_DOUBLE_EQ(earnedInWindow(in, window, start + 1.5 * kMonthMs), 50);
    EXPECT_EQ(earnedInWindow(in, window, start + kMonthMs), 0);
    // This window closes at the very moment the income starts, so they share no time.
    EXPECT_EQ(earnedInWindow(in, TimeWindow{start - 5 * kMonthMs, start}, start + kMonthMs), 0);
}

TEST(EarnedInWindow, FollowsRateChanges) {
    Income in = income(200, "monthly", "2025-01-01");
    in.rates = {{"2025-01-01", 100, "monthly", Json::object()},
                {"2025-03-01", 200, "monthly", Json::object()}};
    const double now = local(2025, 4, 1);
    const double expected = (100 * (local(2025, 3, 1) - local(2025, 1, 1)) +
                             200 * (local(2025, 4, 1) - local(2025, 3, 1))) /
                            kMonthMs;
    // January and February earn at 100 and March at 200, each for its own length. The tolerance
    // allows for adding the parts in another order.
    EXPECT_NEAR(earnedAllTime(in, now), expected, 1e-9);
}

TEST(EarnedInWindow, PausedIncomeHasEarnedNothing) {
    Income in = income(100, "monthly", "2020-01-01");
    in.active = false;
    const double now = local(2025, 1, 1);
    // The active flag carries no date, so a paused income loses its past earnings too and not just
    // those from now on.
    EXPECT_EQ(earnedAllTime(in, now), 0);
    EXPECT_EQ(earnedInWindow(in, TimeWindow{-kInf, kInf}, now), 0);
    EXPECT_EQ(totalEarnedAllTime({in}, now), 0);
}

TEST(EarnedInWindow, TotalsSumTheIncomes) {
    const double start = local(2025, 1, 1);
    const std::vector<Income> incomes = {income(100, "monthly", "2025-01-01"),
                                         income(1200, "yearly", "2025-01-01")};
    EXPECT_DOUBLE_EQ(totalEarnedAllTime(incomes, start + kMonthMs), 200);
    EXPECT_DOUBLE_EQ(
        totalEarnedInWindow(incomes, TimeWindow{start, start + kMonthMs / 2}, start + kMonthMs),
        100);
    // A current time that is not a number gives 0 and does not spread into the totals.
    EXPECT_EQ(earnedAllTime(incomes[0], std::nan("")), 0);
}

TEST(Payments, SumsAndWindows) {
    const std::vector<Payment> payments = {payment(10, "2025-12-31"), payment(20, "2026-01-01"),
                                           payment(5, "2025-06-01"), payment(7, "junk")};
    // The plain sum ignores dates, so the payment dated "junk" counts: 10 + 20 + 5 + 7 = 42.
    EXPECT_EQ(sumPayments(payments), 42);
    EXPECT_EQ(sumPayments({}), 0);
    // Only the calendar year of the given time matters, so in 2025 the 10 and the 5 count, even an
    // hour before New Year, and on 1 January just the 20.
    EXPECT_EQ(paymentsThisYear(payments, local(2025, 12, 31, 23)), 15);
    EXPECT_EQ(paymentsThisYear(payments, local(2026, 1, 1)), 20);

    const TimeWindow june{local(2025, 6, 1), local(2025, 7, 1)};
    // The window takes in its first day and leaves out its end, so 30 June is inside and 1 July is
    // not.
    EXPECT_TRUE(isDateInWindow("2025-06-01", june));
    EXPECT_TRUE(isDateInWindow("2025-06-30", june));
    EXPECT_FALSE(isDateInWindow("2025-07-01", june));
    EXPECT_FALSE(isDateInWindow("2025-05-31", june));
    EXPECT_FALSE(isDateInWindow("", june));
    // A date that can't be read lies in no window, not even one without bounds. That is why the
    // unbounded sum further down is 35 and not 42.
    EXPECT_FALSE(isDateInWindow("junk", TimeWindow{-kInf, kInf}));
    EXPECT_EQ(paymentsInWindow(payments, june), 5);
    EXPECT_EQ(paymentsInWindow(payments, TimeWindow{-kInf, kInf}), 35);
}

TEST(SummerWindow, FromJuneOnThisSummerElseLastSummer) {
    struct Case {
        double now;
        int year;
    };
    // The first two cases are one second apart on either side of the switch to the new summer.
    // January still shows the summer of the year before.
    const Case cases[] = {{local(2025, 5, 31, 23, 59, 59), 2024},
                          {local(2025, 6, 1), 2025},
                          {local(2025, 12, 31, 12), 2025},
                          {local(2025, 1, 1), 2024},
                          {local(2025, 8, 15), 2025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(localDateString(c.now));
        const SummerWindow w = summerWindow(c.now);
        EXPECT_EQ(w.year, c.year);
        EXPECT_EQ(w.start, local(c.year, 6, 1));
        EXPECT_EQ(w.end, local(c.year, 9, 1));
    }
    // On 1 June the summer only accrues up to now.
    const Income in = income(100, "monthly", "2025-01-01");
    // The window runs on to 1 September, but at noon on its first day just twelve hours have
    // accrued, about 1.64 of the monthly 100.
    const double now = local(2025, 6, 1, 12);
    EXPECT_DOUBLE_EQ(earnedInWindow(in, summerWindow(now), now),
                     100 * (now - local(2025, 6, 1)) / kMonthMs);
}

TEST(MrrTimeline, StepsAtStartsEndsAndRateChanges) {
    Income a = income(100, "monthly", "2025-01-01", "2025-05-01");
    Income b = income(50, "monthly", "2025-03-01");
    b.rates = {{"2025-03-01", 50, "monthly", Json::object()},
               {"2025-04-01", 80, "monthly", Json::object()}};
    const auto timeline = mrrTimeline({a, b});
    // The running total goes 100, then + 50, then + 30 for the change from 50 to 80, then - 100. A
    // rate change ends one period and begins another at the same moment, and the two make one
    // point.
    const std::vector<MrrPoint> expected = {{local(2025, 1, 1), 100},
                                            {local(2025, 3, 1), 150},
                                            {local(2025, 4, 1), 180},
                                            {local(2025, 5, 1), 80}};
    EXPECT_EQ(timeline, expected);
}

TEST(MrrTimeline, FutureIncomeAlreadyHasItsPoint) {
    const double now = local(2025, 6, 15, 12);
    const Income tomorrow = income(100, "monthly", "2025-06-16");
    EXPECT_EQ(incomeMrr(tomorrow, now), 0);
    // The timeline takes no current time, so it already holds future steps, while incomeMrr counts
    // the income only once it has started.
    const auto timeline = mrrTimeline({tomorrow});
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0], (MrrPoint{local(2025, 6, 16), 100}));
}

TEST(MrrTimeline, HandOverAtOneMidnightGivesOneUnchangedPoint) {
    const auto timeline = mrrTimeline(
        {income(100, "monthly", "2025-01-01", "2025-03-01"), income(100, "monthly", "2025-03-01")});
    // The end and the start fall on the same moment and cancel out, yet the point stays in the
    // list with an unchanged total.
    const std::vector<MrrPoint> expected = {{local(2025, 1, 1), 100}, {local(2025, 3, 1), 100}};
    EXPECT_EQ(timeline, expected);
}

TEST(MrrTimeline, ClearsFloatingPointResidue) {
    const auto timeline = mrrTimeline({income(0.1, "monthly", "2025-01-01", "2025-03-01"),
                                       income(0.2, "monthly", "2025-02-01", "2025-03-01")});
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_DOUBLE_EQ(timeline[1].mrr, 0.30000000000000004);
    // Adding and then taking away 0.1 and 0.2 leaves a tiny remainder in floating point. It has to
    // come out as exactly 0, while the residue in the point before it is kept.
    EXPECT_EQ(timeline[2].mrr, 0.0);
}

TEST(MrrTimeline, PausedAndUnknownCadenceIncomes) {
    Income paused = income(100, "monthly", "2025-01-01");
    paused.active = false;
    EXPECT_TRUE(mrrTimeline({paused}).empty());
    EXPECT_TRUE(mrrTimeline({}).empty());
    // An unknown cadence still makes a period, worth 0, so its start shows as a point, unlike a
    // paused income, which leaves none.
    const auto timeline = mrrTimeline({income(100, "sometimes", "2025-01-01")});
    ASSERT_EQ(timeline.size(), 1u);
    EXPECT_EQ(timeline[0].mrr, 0);
}

// Many incomes with shared days, days before 1970, date-times and rate
// histories: the timeline equals the plain definition (every period's start
// and end, ordered by time with ties in list order, summed), to the last bit.
TEST(MrrTimeline, ManyIncomesMatchTheDefinitionExactly) {
    std::vector<Income> incomes;
    const char* const days[] = {"1965-03-01", "1999-12-31", "2024-01-01", "2024-01-01T12:30:00Z",
                                "2024-02-29", "2025-06-15", "2031-01-01", "2024-03-10T02:30:00"};
    const char* const cadencesUsed[] = {"monthly", "weekly", "yearly", "daily", "quarterly"};
    // The remainders mix the features differently from income to income: cadence by 5, day by 8,
    // an end for one in three, a pause for one in eleven, a history for one in four. An end may
    // come before its start.
    for (int i = 0; i < 300; ++i) {
        Income in =
            income(0.1 * (i % 97) + 3.3, cadencesUsed[i % 5], days[i % 8],
                   i % 3 == 0 ? std::optional<std::string>(days[(i + 5) % 8]) : std::nullopt);
        in.active = i % 11 != 0;
        if (i % 4 == 0) {
            in.rates = std::vector<RateChange>{};
            // One to five entries, each three places further round the list of eight days, so they
            // are rarely in day order.
            for (int k = 0; k < 1 + i % 5; ++k) {
                RateChange r;
                r.from = days[(i + 3 * k) % 8];
                r.amount = 7.7 * k + 0.3;
                r.cadence = cadencesUsed[(i + k) % 5];
                in.rates->push_back(r);
            }
        }
        incomes.push_back(in);
    }

    struct Event {
        TimeMs t;
        double change;
    };
    std::vector<Event> events;
    for (const Income& in : incomes) {
        if (!in.active) continue;
        for (const RatePeriod& p : ratePeriods(in)) {
            events.push_back({p.from, p.mrr});
            // An open period ends at infinity, which is no moment on the timeline, so it adds no
            // closing event.
            if (std::isfinite(p.to)) events.push_back({p.to, -p.mrr});
        }
    }
    // The sort must be stable: rounding depends on the order of adding, so ties in another order
    // could miss the exact comparison below.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.t < b.t; });
    std::vector<MrrPoint> expected;
    double sum = 0;
    for (const Event& e : events) {
        sum += e.change;
        if (!expected.empty() && expected.back().t == e.t) {
            expected.back().mrr = sum;
        } else {
            expected.push_back({e.t, sum});
        }
    }
    for (MrrPoint& p : expected) {
        // Small totals are cleared after all the adding, so the running sum keeps its residue and
        // later points are not affected.
        if (std::fabs(p.mrr) < 0.005) p.mrr = 0;
    }
    // Makes sure that the generated list really holds many events, so that the comparison isn't
    // met by a nearly empty timeline.
    ASSERT_GT(events.size(), 200u);
    EXPECT_EQ(mrrTimeline(incomes), expected);
}

TEST(MrrTimeline, BeforeAndAtOrBefore) {
    const std::vector<MrrPoint> timeline = {{10, 1}, {20, 2}, {30, 3}};
    struct Case {
        double time, before, atOrBefore;
    };
    // The two lookups differ only exactly on a point: at 20, mrrBefore still gives 1 and
    // mrrAtOrBefore gives 2. Ahead of the first point both give 0, as they do for a time that is
    // not a number.
    const Case cases[] = {{5, 0, 0},  {10, 0, 1},    {15, 1, 1},   {20, 1, 2},          {30, 2, 3},
                          {99, 3, 3}, {-kInf, 0, 0}, {kInf, 3, 3}, {std::nan(""), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(mrrBefore(timeline, c.time), c.before);
        EXPECT_EQ(mrrAtOrBefore(timeline, c.time), c.atOrBefore);
    }
    EXPECT_EQ(mrrBefore({}, 10), 0);
    EXPECT_EQ(mrrAtOrBefore({}, 10), 0);
}

TEST(Goals, MetricValueAndProgress) {
    EXPECT_EQ(metricValue(500, "mrr"), 500);
    // The arr metric is twelve times the monthly figure; a metric that isn't known is treated like
    // mrr.
    EXPECT_EQ(metricValue(500, "arr"), 6000);
    EXPECT_EQ(metricValue(500, "other"), 500);
    Goal arr;
    arr.metric = "arr";
    arr.target = 12000;
    EXPECT_EQ(goalProgress(arr, 500), 0.5);
    // 1500 a month is 18000 a year against a target of 12000, and the 1.5 is capped at 1.
    EXPECT_EQ(goalProgress(arr, 1500), 1);
    Goal mrr;
    mrr.target = 1000;
    EXPECT_EQ(goalProgress(mrr, 250), 0.25);
    // A target of zero, below zero or not a number gives no progress, so the division by it is
    // never seen in the result.
    mrr.target = 0;
    EXPECT_EQ(goalProgress(mrr, 250), 0);
    mrr.target = -5;
    EXPECT_EQ(goalProgress(mrr, 250), 0);
    mrr.target = std::nan("");
    EXPECT_EQ(goalProgress(mrr, 250), 0);
}

}  // namespace
}  // namespace brightfold
