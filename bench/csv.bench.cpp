// CSV import throughput: parseCsv over a generated 50 MB bank-style export,
// the same with ill-formed UTF-8 (the repair path), the row visitor that keeps
// nothing, and the field readers and column guess that the import dialog runs
// on every row.
//
// Two extra modes for bench/baselines.py, which times Python's csv module on
// the same bytes:
//   bench_csv --write-text=PATH          writes the generated export to PATH
//   bench_csv --time-file=PATH [--runs=N] times parseCsv and the row visitor
//                                          on PATH, one JSON line per run
#include "core/csv.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
    static const char* const words[] = {"Coffee",       "Workshop", "Consulting", "Café Ünïcode",
                                        "Subscription", "Refund",   "Invoice",    "Coaching"};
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
        const CsvTable parsed = parseCsv(text);
        rows = parsed.size();
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

// The same text read row by row without keeping the rows.
void BM_VisitCsvRows(benchmark::State& state) {
    const std::string& text = cleanCsv();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        std::size_t fields = 0;
        forEachCsvRow(text, ',', [&](CsvRowView row) {
            ++rows;
            fields += row.size();
        });
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_VisitCsvRows)->Unit(benchmark::kMillisecond);

void BM_ParseCsvIllFormedUtf8(benchmark::State& state) {
    const std::string& text = dirtyCsv();
    for (auto _ : state) {
        const CsvTable parsed = parseCsv(text);
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsvIllFormedUtf8)->Unit(benchmark::kMillisecond);

void BM_ParseCsvOneHugeField(benchmark::State& state) {
    const std::string text = "a,\"" + std::string(10u * 1024 * 1024, 'x') + "\"\n";
    for (auto _ : state) {
        const CsvTable parsed = parseCsv(text);
        benchmark::DoNotOptimize(parsed.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseCsvOneHugeField)->Unit(benchmark::kMillisecond);

void BM_ParseCsvAmount(benchmark::State& state) {
    const std::vector<std::string> fields = {"$1,234.56", "1.234,56 €", "(45.00)",
                                             "USD 1 200", "12,5",       "n/a"};
    for (auto _ : state) {
        for (const std::string& f : fields) benchmark::DoNotOptimize(parseCsvAmount(f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ParseCsvAmount);

void BM_ParseCsvDate(benchmark::State& state) {
    const std::vector<std::string> fields = {
        "2025-03-04",  "03/04/2025", "31.12.2024", "Mar 4, 2025", "Tue, 04 Mar 2025 10:00:00 GMT",
        "Coffee beans"};
    for (auto _ : state) {
        for (const std::string& f : fields) benchmark::DoNotOptimize(parseCsvDate(f));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_ParseCsvDate);

void BM_GuessCsvColumns(benchmark::State& state) {
    const CsvTable rows = parseCsv(generateCsv(64 * 1024, false));
    for (auto _ : state) benchmark::DoNotOptimize(guessCsvColumns(rows));
}
BENCHMARK(BM_GuessCsvColumns);

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One JSON line per run: {"run":k,"parse_ms":..,"visit_ms":..,"rows":..}. The
// first run is the cold one (fresh allocator, pages not yet touched).
int timeFile(const std::string& path, int runs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int run = 0; run < runs; ++run) {
        // The rows are freed after the clock stops, as the Python baseline's are.
        auto start = std::chrono::steady_clock::now();
        CsvTable rows = parseCsv(text);
        const double parseMs = millisecondsSince(start);
        const std::size_t kept = rows.size();
        benchmark::DoNotOptimize(rows.size());
        rows = CsvTable();
        start = std::chrono::steady_clock::now();
        std::size_t visited = 0;
        forEachCsvRow(text, ',', [&visited](CsvRowView) { ++visited; });
        const double visitMs = millisecondsSince(start);
        std::printf(
            "{\"run\":%d,\"parse_ms\":%.3f,\"visit_ms\":%.3f,\"rows\":%zu,\"visited\":%zu}\n", run,
            parseMs, visitMs, kept, visited);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string timePath;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--write-text=")) {
            std::ofstream out(std::string(arg.substr(13)), std::ios::binary);
            out << cleanCsv();
            return out ? 0 : 1;
        }
        if (arg.starts_with("--time-file=")) timePath = arg.substr(12);
        if (arg.starts_with("--runs=")) runs = std::stoi(std::string(arg.substr(7)));
    }
    if (!timePath.empty()) return timeFile(timePath, runs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
