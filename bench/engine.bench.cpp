// Revenue engine costs on generated documents of 1,000, 10,000 and 100,000
// incomes (a third with rate histories). Each benchmark reports its fitted
// growth (BigO) over the three sizes. The baseline is SortRatePeriods: a
// std::sort of the start times of every rate period of the active incomes,
// the least any timeline must do. bench/baselines.py engine prints the
// ratios (repetitions interleaved, medians).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "bench_data.hpp"
#include "core/forecast.hpp"
#include "core/revenue.hpp"

namespace brightfold::bench {
namespace {

const std::vector<Income>& incomesOf(std::size_t n) {
    static std::map<std::size_t, std::vector<Income>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, makeIncomes(n)).first;
    return it->second;
}

const std::vector<Payment>& paymentsOf(std::size_t n) {
    static std::map<std::size_t, std::vector<Payment>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, makePayments(n, incomesOf(n))).first;
    return it->second;
}

const std::vector<TimeMs>& periodStartsOf(std::size_t n) {
    static std::map<std::size_t, std::vector<TimeMs>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        std::vector<TimeMs> starts;
        for (const Income& income : incomesOf(n)) {
            if (!income.active) continue;
            for (const RatePeriod& p : ratePeriods(income)) starts.push_back(p.from);
        }
        it = cache.emplace(n, std::move(starts)).first;
    }
    return it->second;
}

void SortRatePeriods(benchmark::State& state) {
    const auto& starts = periodStartsOf(static_cast<std::size_t>(state.range(0)));
    std::vector<TimeMs> work;
    for (auto _ : state) {
        work = starts;
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["periods"] = static_cast<double>(starts.size());
    state.SetComplexityN(state.range(0));
}

void TotalMrr(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    const TimeMs now = benchNow();
    for (auto _ : state) benchmark::DoNotOptimize(totalMrr(incomes, now));
    state.SetComplexityN(state.range(0));
}

void MrrTimeline(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    std::size_t points = 0;
    for (auto _ : state) {
        auto timeline = mrrTimeline(incomes);
        points = timeline.size();
        benchmark::DoNotOptimize(timeline.data());
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetComplexityN(state.range(0));
}

// The chart's use: a timeline and a fixed number of samples read from it.
void MrrTimelineSampled(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    const TimeMs now = benchNow();
    for (auto _ : state) {
        const auto timeline = mrrTimeline(incomes);
        double sum = 0;
        for (int i = 0; i < 365; ++i) sum += mrrAtOrBefore(timeline, now - i * 86400000.0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

// n incomes and n / 10 payments.
void YearlyTotals(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto& incomes = incomesOf(n);
    const auto& payments = paymentsOf(n / 10);
    const TimeMs now = benchNow();
    std::size_t years = 0;
    for (auto _ : state) {
        auto totals = yearlyTotals(incomes, payments, now);
        years = totals.size();
        benchmark::DoNotOptimize(totals.data());
    }
    state.counters["years"] = static_cast<double>(years);
    state.SetComplexityN(state.range(0));
}

void UpcomingPaydays(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    const TimeMs now = benchNow();
    for (auto _ : state) {
        auto paydays = upcomingPaydays(incomes, 3, now);
        benchmark::DoNotOptimize(paydays.data());
    }
    state.SetComplexityN(state.range(0));
}

void GoalProjectionFromIncomes(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    const TimeMs now = benchNow();
    Goal goal;
    goal.target = 1e12;
    goal.deadline = "2030-01-01";
    const double mrr = totalMrr(incomes, now);
    for (auto _ : state) benchmark::DoNotOptimize(goalProjection(goal, incomes, mrr, now));
    state.SetComplexityN(state.range(0));
}

#define SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity()
BENCHMARK(SortRatePeriods)->SIZES;
BENCHMARK(TotalMrr)->SIZES;
BENCHMARK(MrrTimeline)->SIZES;
BENCHMARK(MrrTimelineSampled)->SIZES;
BENCHMARK(YearlyTotals)->SIZES;
BENCHMARK(UpcomingPaydays)->SIZES;
BENCHMARK(GoalProjectionFromIncomes)->SIZES;

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
