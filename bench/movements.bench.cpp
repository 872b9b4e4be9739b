// MRR movements next to the MRR timeline they add up to, on generated
// documents of 1,000, 10,000 and 100,000 incomes, with the fitted growth.
#include "core/movements.hpp"

#include <benchmark/benchmark.h>

#include <map>

#include "bench_data.hpp"
#include "core/revenue.hpp"

namespace brightfold::bench {
namespace {

const std::vector<Income>& incomesOf(std::size_t n) {
    static std::map<std::size_t, std::vector<Income>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, makeIncomes(n)).first;
    return it->second;
}

void Timeline(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mrrTimeline(incomes).data());
    state.SetComplexityN(state.range(0));
}

void Movements(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(mrrMovements(incomes).data());
    state.SetComplexityN(state.range(0));
}

// The card for all time: every month of the generated documents' years.
void MonthlyAllTime(benchmark::State& state) {
    const auto& incomes = incomesOf(static_cast<std::size_t>(state.range(0)));
    const TimeMs now = benchNow();
    const TimeMs from = localMidnight(2015, 1, 1);
    for (auto _ : state) benchmark::DoNotOptimize(monthlyMovements(incomes, from, now).data());
    state.SetComplexityN(state.range(0));
}

BENCHMARK(Timeline)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(Movements)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(MonthlyAllTime)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
