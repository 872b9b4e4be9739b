// MRR movements: each kind alone and together, the month they land in, and
// the invariant that movements add up to the timeline's change.
#include "core/movements.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/revenue.hpp"
#include "engine_test_support.hpp"

namespace brightfold {
namespace {

using testing::income;
using testing::local;

// The cadence is fixed to monthly, so the amount is the monthly figure itself; a test that wants
// another cadence overwrites it.
RateChange rate(std::string from, double amount) {
    RateChange r;
    r.from = std::move(from);
    r.amount = amount;
    r.cadence = "monthly";
    return r;
}

// Leaves in.amount as it was, so callers pass the newest rate as the income's amount, such as 150
// with the rates 100 and 150.
Income withRates(Income in, std::vector<RateChange> rates) {
    in.rates = std::move(rates);
    return in;
}

struct Step {
    MovementKind kind;
    double change;
    double at;
};

// Order counts: step i is compared with movement i. The size check has to be fatal, since the loop
// indexes got by the length of want; it ends this helper alone, not the calling test.
void expectSteps(const std::vector<Movement>& got, const std::vector<Step>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, want[i].kind);
        EXPECT_NEAR(got[i].change, want[i].change, 1e-9);
        EXPECT_EQ(got[i].t, want[i].at);
    }
}

TEST(Movements, EachKindFromOneIncome) {
    struct Case {
        const char* name;
        Income in;
        std::vector<Step> want;
    };
    // The kind follows from the rate before and after. From 100 to 60 is a contraction of -40, but
    // from 100 to 0 the whole rate is lost, which is churn. Coming back from 0 to 80 is a
    // reactivation and not new, because the income has run before.
    const std::vector<Case> cases = {
        {"new",
         income(100, "monthly", "2025-01-15"),
         {{MovementKind::New, 100, local(2025, 1, 15)}}},
        {"new then churn",
         income(100, "monthly", "2025-01-15", "2025-03-01"),
         {{MovementKind::New, 100, local(2025, 1, 15)},
          {MovementKind::Churn, -100, local(2025, 3, 1)}}},
        {"expansion on the first of a month",
         withRates(income(150, "monthly", "2025-01-01"),
                   {rate("2025-01-01", 100), rate("2025-02-01", 150)}),
         {{MovementKind::New, 100, local(2025, 1, 1)},
          {MovementKind::Expansion, 50, local(2025, 2, 1)}}},
        {"contraction",
         withRates(income(60, "monthly", "2025-01-01"),
                   {rate("2025-01-01", 100), rate("2025-04-10", 60)}),
         {{MovementKind::New, 100, local(2025, 1, 1)},
          {MovementKind::Contraction, -40, local(2025, 4, 10)}}},
        {"paused to nothing and back is churn then reactivation",
         withRates(income(80, "monthly", "2025-01-01"),
                   {rate("2025-01-01", 100), rate("2025-03-01", 0), rate("2025-05-01", 80)}),
         {{MovementKind::New, 100, local(2025, 1, 1)},
          {MovementKind::Churn, -100, local(2025, 3, 1)},
          {MovementKind::Reactivation, 80, local(2025, 5, 1)}}},
        {"an unchanged rate is no movement",
         withRates(income(100, "monthly", "2025-01-01"),
                   {rate("2025-01-01", 100), rate("2025-02-01", 100)}),
         {{MovementKind::New, 100, local(2025, 1, 1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSteps(mrrMovements({c.in}), c.want);
    }
}

TEST(Movements, PausedIncomesAndIncomesWithoutAStartAreLeftOut) {
    Income paused = income(100, "monthly", "2025-01-01");
    paused.active = false;
    // ratePeriods falls back to createdAt when since can't be read, so both have to be unreadable
    // to leave the income with no start.
    Income unreadable = income(100, "monthly", "someday");
    unreadable.createdAt = "never";
    EXPECT_TRUE(mrrMovements({paused, unreadable}).empty());
}

TEST(Movements, MonthSumsCountsAndRatios) {
    // March opens with 400 + 300 + 100 = 800, the third income still being at its first rate.
    // During March 400 and 50 begin, 100 rises to 250, and 300 and 50 end.
    const std::vector<Income> incomes = {
        income(400, "monthly", "2024-12-01"),
        income(300, "monthly", "2024-11-01", "2025-03-20"),
        withRates(income(250, "monthly", "2024-10-01"),
                  {rate("2024-10-01", 100), rate("2025-03-05", 250)}),
        income(400, "monthly", "2025-03-02"),
        // Starts and ends inside the month: a new and a churn of its own.
        income(50, "monthly", "2025-03-10", "2025-03-25"),
    };
    const auto months = monthlyMovements(incomes, local(2025, 2, 10), local(2025, 3, 31, 12));
    ASSERT_EQ(months.size(), 2u);
    const MonthMovements& feb = months[0];
    EXPECT_EQ(feb.month, 2);
    EXPECT_DOUBLE_EQ(feb.net, 0);
    EXPECT_DOUBLE_EQ(feb.startMrr, 800);
    EXPECT_FALSE(feb.quickRatio());

    const MonthMovements& mar = months[1];
    EXPECT_EQ(mar.year, 2025);
    EXPECT_DOUBLE_EQ(mar.startMrr, 800);
    // The sums are indexed by kind and hold sizes without sign: churn is 350 here, though a churn
    // movement has a negative change.
    EXPECT_DOUBLE_EQ(mar.sums[0], 450);  // new: 400 + 50
    EXPECT_DOUBLE_EQ(mar.sums[1], 150);  // expansion
    EXPECT_DOUBLE_EQ(mar.sums[3], 350);  // churn: 300 + 50
    EXPECT_EQ(mar.incomeCounts[0], 2u);
    EXPECT_EQ(mar.incomeCounts[3], 2u);
    EXPECT_DOUBLE_EQ(mar.net, 250);
    EXPECT_DOUBLE_EQ(*mar.quickRatio(), 600.0 / 350.0);
    // Expansion offsets the losses but new income does not: 200 of the opening 800 is 0.25.
    EXPECT_DOUBLE_EQ(*mar.netChurnRate(), (350.0 - 150.0) / 800.0);
}

TEST(Movements, AddUpToTheTimelineOnGeneratedDocuments) {
    std::mt19937 rng(20251215);
    const char* cadences[] = {"monthly", "weekly", "yearly", "quarterly", "daily"};
    for (int doc = 0; doc < 40; ++doc) {
        std::vector<Income> incomes;
        const int n = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            // Days stop at 28 so that every month has them. Each call draws afresh, so an end may
            // come before its start and rates may be out of order.
            auto day = [&] {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2023 + static_cast<int>(rng() % 3),
                              1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
                return std::string(buf);
            };
            Income in = income(static_cast<double>(rng() % 5000) / 4, cadences[rng() % 5], day());
            if (rng() % 3 == 0) in.until = day();
            if (rng() % 2 == 0) {
                std::vector<RateChange> rates;
                const int changes = 1 + static_cast<int>(rng() % 4);
                for (int c = 0; c < changes; ++c) {
                    // Amounts are 0, 75, 150 or 225, which brings in pauses to nothing and
                    // repeated rates.
                    RateChange r = rate(day(), static_cast<double>(rng() % 4) * 75);
                    r.cadence = cadences[rng() % 5];
                    rates.push_back(r);
                }
                in.rates = rates;
            }
            in.active = rng() % 7 != 0;
            incomes.push_back(in);
        }
        const std::vector<MrrPoint> timeline = mrrTimeline(incomes);
        const std::vector<Movement> movements = mrrMovements(incomes);
        for (int w = 0; w < 10; ++w) {
            // 1200 days from December 2022 reach into March 2026, so windows can open before the
            // first possible event and close after the last.
            TimeMs a = local(2022, 12, 1) + static_cast<double>(rng() % 1200) * testing::kDayMs;
            TimeMs b = local(2022, 12, 1) + static_cast<double>(rng() % 1200) * testing::kDayMs;
            if (a > b) std::swap(a, b);
            // A movement at a is already in the total at a, so the window leaves it out and takes
            // in one at b.
            double sum = 0;
            for (const Movement& m : movements)
                if (m.t > a && m.t <= b) sum += m.change;
            // The timeline sets totals under 0.005 to zero, which can happen at either end of the
            // window, hence the tolerance of 0.01.
            EXPECT_NEAR(sum, mrrAtOrBefore(timeline, b) - mrrAtOrBefore(timeline, a), 0.01)
                << "document " << doc << " window " << w;
        }
        const auto months = monthlyMovements(incomes, local(2023, 1, 5), local(2025, 12, 5));
        ASSERT_EQ(months.size(), 36u);
        for (std::size_t k = 0; k + 1 < months.size(); ++k) {
            EXPECT_NEAR(months[k].startMrr + months[k].net, months[k + 1].startMrr, 0.01);
            EXPECT_NEAR(months[k].net, months[k].gains() - months[k].losses(), 1e-6);
        }
        // The first row opens at 1 January although the range begins on the 5th. An income
        // starting at that very midnight is not yet in startMrr.
        EXPECT_NEAR(months[0].startMrr, mrrBefore(timeline, local(2023, 1, 1)), 0.01);
    }
}

TEST(Movements, CsvHasOneRowPerMonth) {
    const auto months =
        monthlyMovements({withRates(income(150, "monthly", "2025-01-01", "2025-02-20"),
                                    {rate("2025-01-01", 100), rate("2025-02-01", 150)})},
                         local(2025, 1, 1), local(2025, 2, 28));
    // January has gains only, so its ratio cell stays empty. In February 100 rises to 150 and then
    // all 150 goes: net 50 - 150 = -100, ratio 50 / 150 = 0.33.
    EXPECT_EQ(movementsCsv(months),
              "Month,New,Expansion,Contraction,Churn,Reactivation,Net,Quick ratio\n"
              "2025-01,100.00,0.00,0.00,0.00,0.00,100.00,\n"
              "2025-02,0.00,50.00,0.00,150.00,0.00,-100.00,0.33\n");
}

}  // namespace
}  // namespace brightfold
