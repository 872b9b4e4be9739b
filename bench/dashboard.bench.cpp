// The dashboard's view model on a large document: 1,000 incomes and 20,000
// payments, built and written out as the bridge sends it. The reply size is
// reported as a counter. bench/bridge_roundtrip.py times the same through the
// dev transport next to the no-op clock_now.
#include <benchmark/benchmark.h>

#include "app/dashboard/dashboard_view.hpp"
#include "bench_data.hpp"

namespace brightfold::bench {
namespace {

const DataDocument& largeDocument() {
    static const DataDocument doc = [] {
        DataDocument d = defaultDocument();
        d.incomes = makeIncomes(1000);
        d.payments = makePayments(20000, d.incomes);
        return d;
    }();
    return doc;
}

void DashboardView(benchmark::State& state) {
    const DataDocument& doc = largeDocument();
    const TimeMs now = benchNow();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string reply = Json(dashboardView(doc, {}, now)).dump();
        bytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["reply_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(DashboardView)->Unit(benchmark::kMillisecond);

// Every row of both lists, as before the lists were paged.
void DashboardViewAllRows(benchmark::State& state) {
    const DataDocument& doc = largeDocument();
    const TimeMs now = benchNow();
    DashboardOptions options;
    options.incomeRows = kListMaxRows;
    options.paymentRows = kListMaxRows;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string reply = Json(dashboardView(doc, options, now)).dump();
        bytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["reply_kb"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(DashboardViewAllRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
