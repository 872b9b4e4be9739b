// CSV import throughput: parseCsv over a generated 50 MB bank-style export,
// the same with ill-formed UTF-8 (the repair path), and the field readers and
// column guess that the import dialog runs on every row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/csv.hpp"

namespace {

using namespace brightfold;

constexpr std::size_t fiftyMegabytes = 50u * 1024 * 1024;

// A deterministic export: a header, then rows of date, description (every
// fourth quoted with a comma and doubled quotes, some with a line break),
// amount and currency, with CR LF line ends.
std::string generateCsv(std::size_t targetBytes, bool withBadBytes) {
    std::string out = "Transaction Date,Description,Amount,Currency\r\n";
    out.reserve(targetBytes + 256);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    static const char* const words[] = {"Coffee", "Workshop", "Consulting", "Café Ünïcode",
                                        "Subscription", "Refund", "Invoice", "Coaching"};
    for (std::size_t row = 0; out.size() < targetBytes; ++row) {
        const unsigned r = next();
        out += "2025-";
        out += static_cast<char>('0' + (r % 9 == 0 ? 1 : 0));
        out += static_cast<char>('1' + r % 9);
        out += '-';
        out += static_cast<char>('0' + (r >> 4) % 3);
        out += static_cast<char>('1' + (r >> 6) % 9);
        out += ',';
        const char* word = words[(r >> 9) % 8];
        switch (row % 4) {
            case 0:
                out += '"';
                out += word;
                out += ", \"\"quoted\"\" note";
                if (row % 16 == 0) out += "\r\nsecond line";
                out += '"';
                break;
            default:
                out += word;
                out += " #";
                out += std::to_string(row);
                break;
        }
        if (withBadBytes && row % 64 == 0) out += "\xff\xfe";
        out += ',';
        out += std::to_string((r >> 12) % 100000 / 100.0);
        out += ",USD\r\n";
    }
    return out;
}

const std::string& cleanCsv() {
    static const std::string text = generateCsv(fiftyMegabytes, false);
    return text;
}

const std::string& dirtyCsv() {
    static const std::string text = generateCsv(fiftyMegabytes, true);
    return text;
}

void BM_ParseCsv(benchmark::State& state) {
    const std::string& text = cleanCsv();
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<CsvRow> parsed = parseCsv(text);
        rows = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

void BM_ParseCsvIllFormedUtf8(benchmark::State& state) {
    const std::string& text = dirtyCsv();
    for (auto _ : state) {
        const std::vector<CsvRow> parsed = parseCsv(text);
        benchmark::DoNotOptimize(parsed.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsvIllFormedUtf8)->Unit(benchmark::kMillisecond);

void BM_ParseCsvOneHugeField(benchmark::State& state) {
    const std::string text = "a,\"" + std::string(10u * 1024 * 1024, 'x') + "\"\n";
    for (auto _ : state) {
        const std::vector<CsvRow> parsed = parseCsv(text);
        benchmark::DoNotOptimize(parsed.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsvOneHugeField)->Unit(benchmark::kMillisecond);

void BM_ParseCsvAmount(benchmark::State& state) {
    const std::vector<std::string> fields = {"$1,234.56", "1.234,56 €", "(45.00)", "USD 1 200",
                                             "12,5", "n/a"};
    for (auto _ : state) {
        for (const std::string& f : fields) benchmark::DoNotOptimize(parseCsvAmount(f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ParseCsvAmount);

void BM_ParseCsvDate(benchmark::State& state) {
    const std::vector<std::string> fields = {"2025-03-04", "03/04/2025", "31.12.2024",
                                             "Mar 4, 2025", "Tue, 04 Mar 2025 10:00:00 GMT",
                                             "Coffee beans"};
    for (auto _ : state) {
        for (const std::string& f : fields) benchmark::DoNotOptimize(parseCsvDate(f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ParseCsvDate);

void BM_GuessCsvColumns(benchmark::State& state) {
    const std::vector<CsvRow> rows = parseCsv(generateCsv(64 * 1024, false));
    for (auto _ : state) benchmark::DoNotOptimize(guessCsvColumns(rows));
}
BENCHMARK(BM_GuessCsvColumns);

}  // namespace

BENCHMARK_MAIN();
