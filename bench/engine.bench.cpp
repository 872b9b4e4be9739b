// Revenue engine costs on generated documents of 1,000, 10,000 and 100,000
// incomes (a third with rate histories). Each benchmark reports its fitted
// growth (BigO) over the three sizes. The baseline is SortRatePeriods: a
// std::sort of the start times of every rate period of the active incomes,
// the least any timeline must do. bench/baselines.py engine prints the
// ratios (repetitions interleaved, medians).
//
// `bench_engine --interleaved [rounds [incomes...]]` times the same figures call by call
// in one process instead, the baseline and each figure taking turns in short
// runs, and prints the medians and minimums as ratios to the baseline: at
// 1,000 incomes a sort takes a few microseconds, less than what separate
// processes on a shared machine agree on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// One call of each figure, shared by both modes.
void sortOnce(const std::vector<TimeMs>& starts, std::vector<TimeMs>& work) {
    work = starts;
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
}

double sampledOnce(const std::vector<Income>& incomes, TimeMs now) {
    const auto timeline = mrrTimeline(incomes);
    double sum = 0;
    for (int i = 0; i < 365; ++i) sum += mrrAtOrBefore(timeline, now - i * 86400000.0);
    return sum;
}

Goal benchGoal() {
    Goal goal;
    goal.target = 1e12;
    goal.deadline = "2030-01-01";
    return goal;
}

void SortRatePeriods(benchmark::State& state) {
    const auto& starts = periodStartsOf(static_cast<std::size_t>(state.range(0)));
    std::vector<TimeMs> work;
    for (auto _ : state) sortOnce(starts, work);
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
    for (auto _ : state) benchmark::DoNotOptimize(sampledOnce(incomes, now));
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
    const Goal goal = benchGoal();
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

// The interleaved mode. Each round runs every figure in turn, a few calls
// each (the first of them not counted, so that each figure is timed with
// its own data in the caches, as in a loop of its own).
struct Figure {
    const char* name;
    std::function<void()> call;
    std::vector<double> us;  // one per timed call
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int runInterleaved(int rounds, const std::vector<std::size_t>& sizes) {
    constexpr int kCallsPerTurn = 6;
    std::printf("per call, %d rounds of %d timed calls each, in turns; x = figure / sort\n", rounds,
                kCallsPerTurn - 1);
    std::printf("%-26s %8s %22s %22s\n", "", "incomes", "median us (x)", "min us (x)");
    for (const std::size_t n : sizes) {
        const auto& incomes = incomesOf(n);
        const auto& payments = paymentsOf(n / 10);
        const auto& starts = periodStartsOf(n);
        const TimeMs now = benchNow();
        const Goal goal = benchGoal();
        const double mrr = totalMrr(incomes, now);
        std::vector<TimeMs> work;
        std::vector<Figure> figures = {
            {"SortRatePeriods", [&] { sortOnce(starts, work); }, {}},
            {"MrrTimeline", [&] { benchmark::DoNotOptimize(mrrTimeline(incomes).data()); }, {}},
            {"YearlyTotals",
             [&] { benchmark::DoNotOptimize(yearlyTotals(incomes, payments, now).data()); }, {}},
            {"GoalProjectionFromIncomes",
             [&] { benchmark::DoNotOptimize(goalProjection(goal, incomes, mrr, now)); }, {}},
            {"MrrTimelineSampled", [&] { benchmark::DoNotOptimize(sampledOnce(incomes, now)); }, {}},
        };
        // Fewer rounds for the larger sizes, so that each size takes about as long.
        const int sizeRounds = std::max(5, rounds / static_cast<int>(std::max<std::size_t>(1, n / 1000)));
        for (int r = 0; r < sizeRounds; ++r) {
            for (Figure& f : figures) {
                for (int c = 0; c < kCallsPerTurn; ++c) {
                    const auto t0 = std::chrono::steady_clock::now();
                    f.call();
                    const auto t1 = std::chrono::steady_clock::now();
                    if (c > 0) f.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                }
            }
        }
        const double sortMedian = median(figures[0].us);
        const double sortMin = *std::min_element(figures[0].us.begin(), figures[0].us.end());
        for (const Figure& f : figures) {
            const double med = median(f.us);
            const double min = *std::min_element(f.us.begin(), f.us.end());
            std::printf("%-26s %8zu %14.2f (%5.2fx) %14.2f (%5.2fx)\n", f.name, n, med,
                        med / sortMedian, min, min / sortMin);
        }
    }
    return 0;
}

}  // namespace
}  // namespace brightfold::bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--interleaved") == 0) {
        const int rounds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 600;
        std::vector<std::size_t> sizes;
        for (int i = 3; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        if (sizes.empty()) sizes = {1000, 10000, 100000};
        return brightfold::bench::runInterleaved(rounds, sizes);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
