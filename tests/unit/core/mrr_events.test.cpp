// The event order the timeline and the yearly totals sum in: by time, equal
// times in their original order. Checked against std::stable_sort on the
// shapes of input that take each of the sort's paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/engine_test_support.hpp"
#include "core/revenue.hpp"
#include "core/revenue_events.hpp"

namespace brightfold::detail {
namespace {

constexpr double kDay = 86400000.0;

// Times made by `time(i)`; each event's change is its original position, so
// the comparison sees whether equal times kept their order.
MrrEvents eventsOf(std::size_t n, const std::function<double(std::size_t)>& time) {
    MrrEvents events(n);
    for (std::size_t i = 0; i < n; ++i) events[i] = {time(i), static_cast<double>(i)};
    return events;
}

TEST(SortByTime, MatchesAStableSortOnEveryShape) {
    std::mt19937_64 rng(5);
    const auto day = [&rng](int days) { return static_cast<double>(rng() % days) * kDay; };
    struct Case {
        std::string name;
        std::size_t n;
        std::function<double(std::size_t)> time;
    };
    const Case cases[] = {
        {"empty", 0, [](std::size_t) { return 0.0; }},
        {"short", 9, [&](std::size_t) { return day(4); }},
        {"midnights of a decade with ties", 5000, [&](std::size_t) { return 1.4e12 + day(3650); }},
        {"few distinct days", 3000, [&](std::size_t) { return day(7); }},
        {"all equal", 1000, [](std::size_t) { return 1.7e12; }},
        {"already in order", 1000, [](std::size_t i) { return static_cast<double>(i / 3) * kDay; }},
        {"reversed", 1000, [](std::size_t i) { return -static_cast<double>(i) * 1000.0; }},
        {"crowded into one bucket by an outlier", 2000,
         [&](std::size_t i) { return i == 7 ? 8.64e15 : static_cast<double>(rng() % 100000); }},
        {"negative and positive zero", 200,
         [&](std::size_t i) { return i % 3 == 0   ? -0.0
                                     : i % 3 == 1 ? 0.0
                                                  : day(3) - kDay; }},
        {"the whole range of dates", 2000,
         [&](std::size_t) { return std::ldexp(static_cast<double>(rng() % 2000001) - 1e6, 33); }},
        {"milliseconds apart", 3000,
         [&](std::size_t) { return 1.7e12 + static_cast<double>(rng() % 5000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MrrEvents events = eventsOf(c.n, c.time);
        MrrEvents expected = events;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const MrrEvent& a, const MrrEvent& b) { return a.t < b.t; });
        sortByTime(events);
        ASSERT_EQ(events.size(), expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            ASSERT_EQ(events[i].change, expected[i].change) << "at " << i;
            ASSERT_EQ(std::signbit(events[i].t), std::signbit(expected[i].t)) << "at " << i;
        }
    }
}

// Times that are not numbers never come from dates; they still sort without
// harm, after the numbers or before them by sign, the numbers in order.
TEST(SortByTime, TimesThatAreNotNumbersStaySafe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    MrrEvents events = eventsOf(100, [&](std::size_t i) {
        return i == 50 ? nan : i == 60 ? -nan : i == 70 ? inf : static_cast<double>(100 - i);
    });
    sortByTime(events);
    ASSERT_EQ(events.size(), 100u);
    EXPECT_TRUE(std::isnan(events.front().t));
    EXPECT_TRUE(std::isnan(events.back().t));
    EXPECT_EQ(events[events.size() - 2].t, inf);
    EXPECT_TRUE(std::is_sorted(events.begin() + 1, events.end() - 1,
                               [](const MrrEvent& a, const MrrEvent& b) { return a.t < b.t; }));
}

// Many incomes changing at one time, or a few times far apart, make one
// point per time, summed in list order.
TEST(MrrTimeline, ManyEventsAtOneTimeOrFarApart) {
    std::vector<Income> same, apart;
    for (int i = 0; i < 40; ++i) {
        same.push_back(testing::income(1 + i, "monthly", "2024-05-01"));
        apart.push_back(
            testing::income(1 + i, "monthly", i % 2 == 0 ? "1900-01-01" : "2090-01-01",
                            i % 4 == 0 ? std::optional<std::string>("2099-12-31") : std::nullopt));
    }
    const auto one = mrrTimeline(same);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].t, testing::local(2024, 5, 1));
    EXPECT_EQ(one[0].mrr, 820);
    const auto two = mrrTimeline(apart);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].mrr, 400);  // 1, 3, ..., 39
    EXPECT_EQ(two[1].mrr, 820);
    EXPECT_EQ(two[2].mrr, 820 - 190);  // 1, 5, ..., 37 end
}

}  // namespace
}  // namespace brightfold::detail
