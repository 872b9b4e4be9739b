/*
 * Checks the MRR chart from its scale arithmetic up to the JSON view the page draws. Incomes and a
 * fixed local time go either through `modelOf`, which yields the bare model, or through
 * `chartView`, which adds the badge, tabs, labels and pixel geometry for a given box size. Each
 * test passes its own `now`, so sample times, date labels and range starts do not depend on the
 * day the tests run. The expected figures hang together: the step sets the top of the scale, and
 * the top sets where the line is drawn.
 */
#include <gtest/gtest.h>

#include "app/dashboard/chart_view.hpp"
#include "app/main_fixtures.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {
namespace {

using namespace test;

// Steps round up to 1, 2, 2.5, 5 or 10 times a power of ten: 1530 is 1.53 thousands and becomes
// 2000, while 2.6 passes 2.5 and becomes 5. A value already on the ladder stays as it is.
TEST(MainChart, NiceStep) {
    const struct {
        double x, step;
    } cases[] = {
        {1530, 2000}, {360, 500}, {4444.2, 5000}, {0.36, 0.5}, {1, 1},   {2, 2},
        {2.5, 2.5},   {2.6, 5},   {5, 5},         {7, 10},     {10, 10}, {0.001, 0.001},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.x), c.step) << c.x;
}

ChartModel modelOf(const std::vector<Income>& incomes, const char* frame, TimeMs now) {
    // The current MRR comes from the same incomes and time as the model, so the last sample cannot
    // disagree with the rest. The frame must be a known id because the lookup is dereferenced
    // unchecked.
    auto m = chartModel(incomes, totalMrr(incomes, now), *findTimeframe(frame), now);
    EXPECT_TRUE(m.has_value());
    return m.value_or(ChartModel{});
}

TEST(MainChart, ScaleFromTheLargestSample) {
    const TimeMs now = noon(2025, 3, 1);
    // The top is three steps above zero, which gives four ticks counting zero: 4250 has step 2000
    // and ticks at 0, 2000, 4000 and 6000.
    const struct {
        double mrr, step, top;
        std::size_t ticks;
    } cases[] = {
        {4250, 2000, 6000, 4}, {1000, 500, 1500, 4}, {12345, 5000, 15000, 4}, {0.5, 0.5, 1.5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mrr);
        const ChartModel m = modelOf({income("a", "A", c.mrr)}, "3m", now);
        ASSERT_EQ(m.samples.size(), 90u);
        EXPECT_DOUBLE_EQ(m.step, c.step);
        EXPECT_DOUBLE_EQ(m.top, c.top);
        ASSERT_EQ(m.yTicks.size(), c.ticks);
        EXPECT_DOUBLE_EQ(m.yTicks.back(), c.top);
    }
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "A", 4250)};
    const Json ticks = Json(chartView(doc, "3m", 300, 220, now))["model"]["yTicks"];
    EXPECT_EQ(ticks[0]["label"], "$0");
    EXPECT_TRUE(ticks[0]["zero"]);
    EXPECT_EQ(ticks[1]["label"], "$2k");
    EXPECT_EQ(ticks[3]["label"], "$6k");
}

TEST(MainChart, RangeStartsAtTheFirstPointWhenLater) {
    const TimeMs now = noon(2025, 3, 1);
    // The income starts three months before `now`. The year and all-time ranges would reach
    // further back and are cut to that start, while the month range begins 30 days ago, after it,
    // and keeps its full length.
    const std::vector<Income> incomes = {income("a", "A", 100, "monthly", "2024-12-01")};
    const TimeMs first = localMidnight(2024, 12, 1);
    EXPECT_DOUBLE_EQ(modelOf(incomes, "1y", now).t0, first);
    EXPECT_DOUBLE_EQ(modelOf(incomes, "all", now).t0, first);
    EXPECT_DOUBLE_EQ(modelOf(incomes, "1m", now).t0, now - 2'592'000'000.0);
    EXPECT_DOUBLE_EQ(modelOf(incomes, "1m", now).t1, now);
}

TEST(MainChart, BadgeTexts) {
    const TimeMs now = noon(2025, 3, 1);
    // January 30, well inside the three-month range, so an income starting then counts as growth.
    const std::string monthAgo = localDateString(now - 30 * kDayMs);
    Income ended = income("c", "C", 300);
    ended.until = localDateString(now - 10 * kDayMs);
    // Ended long before the range, this income puts the first point early enough that the range is
    // not cut to the new income's start. MRR at the left edge is then 0, which leaves no base for
    // a percentage.
    Income old = income("o", "O", 100, "monthly", "2024-01-01");
    old.until = "2024-06-01";
    // The percentage is relative to the MRR at the start of the range: 80 on 1000 is 8%, and 300
    // lost from 1300 is 23%. The amount is written with a true minus sign, the percentage with a
    // hyphen.
    const struct {
        const char* label;
        std::vector<Income> incomes;
        const char* frame;
        const char* tone;
        const char* full;
    } cases[] = {
        {"up with percent",
         {income("a", "A", 1000), income("b", "B", 80, "monthly", monthAgo)},
         "3m",
         "up",
         "▲ +$80 (+8%) past 3 months"},
        {"down keeps its hyphen",
         {income("a", "A", 1000), ended},
         "3m",
         "down",
         "▼ −$300 (-23%) past 3 months"},
        {"flat", {income("a", "A", 1000)}, "1w", "flat", "No change past week"},
        {"from below 1 has no percent",
         {old, income("b", "B", 500, "monthly", monthAgo)},
         "3m",
         "up",
         "▲ +$500 past 3 months"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DataDocument doc = defaultDocument();
        doc.incomes = c.incomes;
        const Json view = chartView(doc, c.frame, 300, 220, now);
        EXPECT_EQ(view["badge"]["tone"], c.tone);
        EXPECT_EQ(view["badge"]["full"], c.full);
    }
}

TEST(MainChart, EmptyStateAndAccessibleLabel) {
    DataDocument doc = defaultDocument();
    Income paused = income("a", "A", 100);
    paused.active = false;
    doc.incomes = {paused};
    const Json view = chartView(doc, "3m", 300, 220, noon(2025, 3, 1));
    EXPECT_EQ(view["empty"], "Add an income to see MRR over time");
    EXPECT_TRUE(view["badge"].is_null());
    EXPECT_TRUE(view["model"].is_null());
    EXPECT_EQ(view["ariaLabel"], "MRR past 3 months, currently $0");

    doc.incomes[0].active = true;
    doc.incomes[0].amount = 4250;
    // A width of 0 gives the same empty state even though there is now an income to draw.
    const Json unmeasured = chartView(doc, "3m", 0, 220, noon(2025, 3, 1));
    EXPECT_EQ(unmeasured["empty"], "Add an income to see MRR over time");
    const Json measured = chartView(doc, "3m", 300, 220, noon(2025, 3, 1));
    EXPECT_TRUE(measured["empty"].is_null());
    EXPECT_EQ(measured["ariaLabel"], "MRR past 3 months, currently $4,250");
    EXPECT_EQ(measured["tabs"][2]["selected"], true);
    EXPECT_EQ(measured["tabs"][4]["label"], "All");
}

TEST(MainChart, ShortSpanUsesTimesOfDayAndNow) {
    const TimeMs now = noon(2025, 3, 5) + 3 * kHourMs + 5 * 60'000;  // 3:05 PM
    DataDocument doc = defaultDocument();
    // Without a start date the creation time serves as the first point, here ten minutes ago.
    Income fresh = income("a", "A", 100, "monthly", std::nullopt);
    fresh.createdAt = timestampString(now - 10 * 60'000);
    doc.incomes = {fresh};
    const Json model = Json(chartView(doc, "3m", 300, 220, now))["model"];
    EXPECT_TRUE(model["shortSpan"]);
    // Cutting the range to the first point would leave ten minutes, so the span is held at one
    // hour. Four labels then fall 20 minutes apart: 2:05, 2:25, 2:45 and "Now".
    EXPECT_DOUBLE_EQ(model["t0"].get<double>(), now - kHourMs);
    const Json& labels = model["dateLabels"];
    EXPECT_EQ(labels[0]["text"], "2:05 PM");
    EXPECT_EQ(labels[1]["text"], "2:25 PM");
    EXPECT_EQ(labels[3]["text"], "Now");
    EXPECT_EQ(labels[0]["anchor"], "start");
    EXPECT_EQ(labels[3]["anchor"], "end");
    EXPECT_EQ(model["samples"][89]["when"], "Mar 5, 3:05 PM");

    // An income with an older start fills the whole month, so the labels switch from times of day
    // to dates and the last one becomes "Today".
    doc.incomes = {income("a", "A", 100)};
    const Json longer = Json(chartView(doc, "1m", 300, 220, now))["model"];
    EXPECT_FALSE(longer["shortSpan"]);
    EXPECT_EQ(longer["dateLabels"][3]["text"], "Today");
    EXPECT_EQ(longer["dateLabels"][0]["text"], formatMonthDay(timestampString(now - 30 * kDayMs)));
}

// Hours 0 and 12 both print as 12, and single-digit hours get no leading zero.
TEST(MainChart, TimeOfDay) {
    EXPECT_EQ(timeOfDay(localMidnight(2025, 3, 5)), "12:00 AM");
    EXPECT_EQ(timeOfDay(noon(2025, 3, 5)), "12:00 PM");
    EXPECT_EQ(timeOfDay(noon(2025, 3, 5) + 3 * kHourMs + 5 * 60'000), "3:05 PM");
    EXPECT_EQ(timeOfDay(localMidnight(2025, 3, 5) + 9 * kHourMs + 59 * 60'000), "9:59 AM");
}

// The last sample is the current MRR: a raise dated next month is not in it
// yet, and is once its day has come.
TEST(MainChart, LastSampleIsCurrentMrr) {
    Income raised = income("a", "A", 200);
    // The income's amount already says 200 while the dated rates still give 100 in March. Taking
    // the last sample from the amount would show 200 and a false rise of 100 on March 1.
    raised.rates = std::vector<RateChange>{{"2024-01-01", 100, "monthly", Json::object()},
                                           {"2025-04-01", 200, "monthly", Json::object()}};
    const ChartModel before = modelOf({raised}, "3m", noon(2025, 3, 1));
    EXPECT_DOUBLE_EQ(before.samples[88].value, 100);
    EXPECT_DOUBLE_EQ(before.samples[89].value, 100);
    EXPECT_DOUBLE_EQ(before.delta, 0);
    const ChartModel after = modelOf({raised}, "3m", noon(2025, 4, 1));
    EXPECT_DOUBLE_EQ(after.samples[89].value, 200);
    EXPECT_DOUBLE_EQ(after.delta, 100);
}

TEST(MainChart, GeometryKeepsTheTooltipInsideTheBox) {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "A", 4250)};
    // Width 302 leaves one unit on each side of a plot 300 wide, so x runs from 1 to 301. The plot
    // is 180 high, from 18 down to the baseline at 198.
    const Json model = Json(chartView(doc, "3m", 302, 220, noon(2025, 3, 1)))["model"];
    const Json& g = model["geometry"];
    EXPECT_EQ(g["plotWidth"], 300);
    EXPECT_EQ(g["baseline"], 198);
    const Json& first = model["samples"][0];
    const Json& last = model["samples"][89];
    EXPECT_DOUBLE_EQ(first["x"].get<double>(), 1);
    EXPECT_DOUBLE_EQ(last["x"].get<double>(), 301);
    EXPECT_DOUBLE_EQ(first["tipLeft"].get<double>(), 0);
    // The tooltip would run past the right edge if it were centred on the last point, so its left
    // side stops at 170, just as it stops at 0 on the first point.
    EXPECT_DOUBLE_EQ(last["tipLeft"].get<double>(), 302 - 132);
    // 4250 of a top of 6000 leaves 29.17% of 180 above the point, so y is 18 + 52.5 = 70.5. The
    // MRR is constant, which is why the line starts at the same height.
    EXPECT_DOUBLE_EQ(last["y"].get<double>(), 18 + 180 * (1 - 4250.0 / 6000));
    EXPECT_GE(last["tipTop"].get<double>(), 0);
    EXPECT_EQ(g["line"].get<std::string>().substr(0, 10), "M1.0,70.5L");
}

}  // namespace
}  // namespace brightfold
