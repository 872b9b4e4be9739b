// Revenue engine costs on generated documents of 1,000, 10,000 and 100,000
// incomes (a third with rate histories). Each benchmark reports its fitted
// growth (BigO) over the three sizes. The baseline is SortRatePeriods: a
// std::sort of the start times of every rate period of the active incomes,
// the least any timeline must do. bench/baselines.py engine prints the
// ratios (repetitions interleaved, medians).
//
// `bench_engine --interleaved [--orders K] [rounds [incomes...]]` times the same figures
// call by call in one process instead, the baseline and each figure taking
// turns in short runs, and prints the medians and minimums as ratios to the
// baseline: at 1,000 incomes a sort takes tens of microseconds, less than what
// separate processes on a shared machine agree on.
//
// Below 100,000 incomes every figure takes its input in 16 orders in turn (see
// Inputs); `--orders K` takes K at every size, and `--orders 1` repeats one
// input, for the figures on input the processor has learnt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>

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

// The rate periods' start times, in the incomes' order.
std::vector<TimeMs> periodStarts(const std::vector<Income>& incomes) {
    std::vector<TimeMs> starts;
    for (const Income& income : incomes) {
        if (!income.active) continue;
        for (const RatePeriod& p : ratePeriods(income)) starts.push_back(p.from);
    }
    return starts;
}

// The same n incomes in a few different orders (the first as made), with the
// rate periods' start times of each order, taken in turn by successive calls.
//
// One input sorted again and again measures a sort the processor has learnt:
// at 1,000 incomes its branch predictor comes to know every comparison of a
// sort of 1,300 times, and the sort runs about ten times faster than on the
// same times in an order it has not just seen. In a loop of sorts alone it
// learns as many as 4 orders taken in turn, but not 8. Every figure takes the
// orders in turn, the baseline as much as the engine, so that neither is
// measured on learnt input. The copies also keep every size's incomes out of
// the caches, as one copy of 100,000 incomes (some 70 MB) is already, so that
// the growth from size to size is the engine's and not the caches'.
struct Inputs {
    std::vector<std::vector<Income>> incomes;
    std::vector<std::vector<TimeMs>> starts;
};

int defaultOrders(std::size_t n) { return n < 100000 ? 16 : 1; }

const Inputs& inputsOf(std::size_t n, int orders) {
    static std::map<std::pair<std::size_t, int>, Inputs> cache;
    auto it = cache.find({n, orders});
    if (it == cache.end()) {
        Inputs in;
        std::mt19937_64 rng(1);
        for (int k = 0; k < orders; ++k) {
            in.incomes.push_back(incomesOf(n));
            if (k > 0) std::shuffle(in.incomes.back().begin(), in.incomes.back().end(), rng);
            in.starts.push_back(periodStarts(in.incomes.back()));
        }
        it = cache.emplace(std::pair{n, orders}, std::move(in)).first;
    }
    return it->second;
}

// A Google Benchmark's input: its size in the default orders.
const Inputs& inputsFor(const benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    return inputsOf(n, defaultOrders(n));
}

// The order each call of a Google Benchmark loop takes.
class Turns {
public:
    explicit Turns(const Inputs& inputs) : inputs_(inputs) {}
    const std::vector<Income>& incomes() { return inputs_.incomes[next()]; }
    const std::vector<TimeMs>& starts() { return inputs_.starts[next()]; }

private:
    std::size_t next() {
        const std::size_t k = k_;
        k_ = (k_ + 1) % inputs_.incomes.size();
        return k;
    }
    const Inputs& inputs_;
    std::size_t k_ = 0;
};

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
    const Inputs& inputs = inputsFor(state);
    Turns turns(inputs);
    std::vector<TimeMs> work;
    for (auto _ : state) sortOnce(turns.starts(), work);
    state.counters["periods"] = static_cast<double>(inputs.starts[0].size());
    state.SetComplexityN(state.range(0));
}

void TotalMrr(benchmark::State& state) {
    Turns turns(inputsFor(state));
    const TimeMs now = benchNow();
    for (auto _ : state) benchmark::DoNotOptimize(totalMrr(turns.incomes(), now));
    state.SetComplexityN(state.range(0));
}

void MrrTimeline(benchmark::State& state) {
    Turns turns(inputsFor(state));
    std::size_t points = 0;
    for (auto _ : state) {
        auto timeline = mrrTimeline(turns.incomes());
        points = timeline.size();
        benchmark::DoNotOptimize(timeline.data());
    }
    state.counters["points"] = static_cast<double>(points);
    state.SetComplexityN(state.range(0));
}

// The chart's use: a timeline and a fixed number of samples read from it.
void MrrTimelineSampled(benchmark::State& state) {
    Turns turns(inputsFor(state));
    const TimeMs now = benchNow();
    for (auto _ : state) benchmark::DoNotOptimize(sampledOnce(turns.incomes(), now));
    state.SetComplexityN(state.range(0));
}

// n incomes and n / 10 payments.
void YearlyTotals(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Turns turns(inputsFor(state));
    const auto& payments = paymentsOf(n / 10);
    const TimeMs now = benchNow();
    std::size_t years = 0;
    for (auto _ : state) {
        auto totals = yearlyTotals(turns.incomes(), payments, now);
        years = totals.size();
        benchmark::DoNotOptimize(totals.data());
    }
    state.counters["years"] = static_cast<double>(years);
    state.SetComplexityN(state.range(0));
}

void UpcomingPaydays(benchmark::State& state) {
    Turns turns(inputsFor(state));
    const TimeMs now = benchNow();
    for (auto _ : state) {
        auto paydays = upcomingPaydays(turns.incomes(), 3, now);
        benchmark::DoNotOptimize(paydays.data());
    }
    state.SetComplexityN(state.range(0));
}

void GoalProjectionFromIncomes(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Turns turns(inputsFor(state));
    const TimeMs now = benchNow();
    const Goal goal = benchGoal();
    const double mrr = totalMrr(incomesOf(n), now);
    for (auto _ : state) benchmark::DoNotOptimize(goalProjection(goal, turns.incomes(), mrr, now));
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

int runInterleaved(int rounds, int orders, const std::vector<std::size_t>& sizes) {
    constexpr int kCallsPerTurn = 6;
    std::printf("per call, %d rounds of %d timed calls each, in turns; x = figure / sort\n", rounds,
                kCallsPerTurn - 1);
    std::printf("%-26s %8s %6s %22s %22s\n", "", "incomes", "orders", "median us (x)",
                "min us (x)");
    for (const std::size_t n : sizes) {
        const int sizeOrders = orders > 0 ? orders : defaultOrders(n);
        const Inputs& inputs = inputsOf(n, sizeOrders);
        const auto& payments = paymentsOf(n / 10);
        const TimeMs now = benchNow();
        const Goal goal = benchGoal();
        const double mrr = totalMrr(incomesOf(n), now);
        std::vector<TimeMs> work;
        std::size_t k = 0;  // the order the next call takes
        const auto incomes = [&]() -> const std::vector<Income>& { return inputs.incomes[k]; };
        std::vector<Figure> figures = {
            {"SortRatePeriods", [&] { sortOnce(inputs.starts[k], work); }, {}},
            {"MrrTimeline", [&] { benchmark::DoNotOptimize(mrrTimeline(incomes()).data()); }, {}},
            {"YearlyTotals",
             [&] { benchmark::DoNotOptimize(yearlyTotals(incomes(), payments, now).data()); },
             {}},
            {"GoalProjectionFromIncomes",
             [&] { benchmark::DoNotOptimize(goalProjection(goal, incomes(), mrr, now)); },
             {}},
            {"MrrTimelineSampled",
             [&] { benchmark::DoNotOptimize(sampledOnce(incomes(), now)); },
             {}},
        };
        // Fewer rounds for the larger sizes, so that each size takes about as long.
        const int sizeRounds =
            std::max(5, rounds / static_cast<int>(std::max<std::size_t>(1, n / 1000)));
        for (int r = 0; r < sizeRounds; ++r) {
            for (Figure& f : figures) {
                for (int c = 0; c < kCallsPerTurn; ++c) {
                    k = static_cast<std::size_t>(r * kCallsPerTurn + c) % inputs.incomes.size();
                    const auto t0 = std::chrono::steady_clock::now();
                    f.call();
                    const auto t1 = std::chrono::steady_clock::now();
                    if (c > 0)
                        f.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                }
            }
        }
        const double sortMedian = median(figures[0].us);
        const double sortMin = *std::min_element(figures[0].us.begin(), figures[0].us.end());
        for (const Figure& f : figures) {
            const double med = median(f.us);
            const double min = *std::min_element(f.us.begin(), f.us.end());
            std::printf("%-26s %8zu %6d %14.2f (%5.2fx) %14.2f (%5.2fx)\n", f.name, n, sizeOrders,
                        med, med / sortMedian, min, min / sortMin);
        }
    }
    return 0;
}

}  // namespace
}  // namespace brightfold::bench

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--interleaved") == 0) {
        int next = 2;
        int orders = 0;  // the default for each size
        if (argc >= 4 && std::strcmp(argv[next], "--orders") == 0) {
            orders = std::max(1, std::atoi(argv[next + 1]));
            next += 2;
        }
        const int rounds = argc > next ? std::max(1, std::atoi(argv[next])) : 600;
        std::vector<std::size_t> sizes;
        for (int i = next + 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
        if (sizes.empty()) sizes = {1000, 10000, 100000};
        return brightfold::bench::runInterleaved(rounds, orders, sizes);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
