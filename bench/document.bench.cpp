// Loading (parse + normalise) and saving (serialise + dump) a data document of
// about 10 MB.
#include <benchmark/benchmark.h>

#include "bench_data.hpp"
#include "core/document.hpp"

namespace brightfold::bench {
namespace {

// 20,000 incomes and 30,000 payments with a history log: about 10 MB of JSON.
const std::string& storedText() {
    static const std::string text = [] {
        DataDocument doc = defaultDocument();
        doc.incomes = makeIncomes(20000);
        doc.payments = makePayments(30000, doc.incomes);
        for (int i = 0; i < 5000; ++i) {
            HistoryEntry h;
            h.at = "2025-03-05T12:34:56.789Z";
            h.mrr = 1234.5 + i;
            h.note = "Updated Client " + std::to_string(i);
            doc.history.push_back(std::move(h));
        }
        Json file = Json::object();
        file["data"] = toJson(doc);
        return file.dump();
    }();
    return text;
}

void DocumentLoad(benchmark::State& state) {
    const std::string& text = storedText();
    for (auto _ : state) {
        const Json file = Json::parse(text);
        DataDocument doc = normalizeDocument(file["data"]);
        benchmark::DoNotOptimize(doc.incomes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void DocumentSave(benchmark::State& state) {
    const std::string& text = storedText();
    const DataDocument doc = normalizeDocument(Json::parse(text)["data"]);
    std::size_t size = 0;
    for (auto _ : state) {
        Json file = Json::object();
        file["data"] = toJson(doc);
        const std::string out = file.dump();
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

// The two halves of a load, to see which one costs.
void DocumentParseOnly(benchmark::State& state) {
    const std::string& text = storedText();
    for (auto _ : state) {
        const Json file = Json::parse(text);
        benchmark::DoNotOptimize(file.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void DocumentNormalizeOnly(benchmark::State& state) {
    const Json file = Json::parse(storedText());
    for (auto _ : state) {
        DataDocument doc = normalizeDocument(file["data"]);
        benchmark::DoNotOptimize(doc.incomes.data());
    }
}

BENCHMARK(DocumentLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentSave)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentNormalizeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brightfold::bench

BENCHMARK_MAIN();
