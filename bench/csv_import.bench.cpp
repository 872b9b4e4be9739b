// The import of a 50 MB bank export: the time from the file's bytes to the
// dialog's first view (decode, separator, parse, guess, every row read and
// checked against the document), against parseCsv alone on the same text;
// and how the main loop fares while that runs on the background worker,
// against an idle worker and against doing it on the main loop itself.
// A and B alternate within one run and the medians are reported.
//
//   build/bench/bench_csv_import --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../tests/unit/support/fake_platform.hpp"
#include "app/background.hpp"
#include "app/import/import_dialog.hpp"
#include "app/import/import_file.hpp"
#include "core/csv.hpp"
#include "core/format.hpp"

namespace {

using namespace brightfold;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFiftyMegabytes = 50u * 1024 * 1024;
constexpr int kRounds = 5;

// A US bank's export: month-first dates, quoted descriptions (some with a
// comma or a line break), "$1,234.56" amounts, a balance, CR LF line ends.
std::string bankExport(std::size_t targetBytes) {
    std::string out = "Date,Description,Amount,Balance\r\n";
    out.reserve(targetBytes + 256);
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    static const char* const words[] = {
        "ACME CORP, INVOICE",   "Stripe payout", "Gumroad sale", "Caf\xC3\xA9 Lumi\xC3\xA8re",
        "Workshop \"Pricing\"", "Consulting",    "Refund",       "Coaching"};
    for (std::size_t row = 0; out.size() < targetBytes; ++row) {
        const unsigned r = next();
        out += std::to_string(1 + r % 12) + "/" + std::to_string(1 + (r >> 4) % 28) + "/" +
               std::to_string(2015 + (r >> 9) % 11) + ",\"";
        for (const char* c = words[(r >> 13) % 8]; *c; ++c)
            out += *c == '"' ? std::string("\"\"") : std::string(1, *c);
        out += " " + std::to_string(row);
        if (row % 97 == 0) out += "\r\nsecond line";
        out += "\",";
        const unsigned cents = (r >> 3) % 500000;
        std::string amount = formatMoney((row % 11 == 0 ? -1.0 : 1.0) * cents / 100.0, "USD");
        out += amount.find(',') == std::string::npos ? amount : "\"" + amount + "\"";
        out += ",\"$12,345.67\"\r\n";
    }
    return out;
}

const std::string& fiftyMegabytes() {
    static const std::string bytes = bankExport(kFiftyMegabytes);
    return bytes;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Bytes to the first view of the dialog, as import_open and the first
// import_dialog_view do it.
ImportDialogView preview(const std::string& bytes) {
    auto file = parseImportFile("bank.csv", bytes);
    if (!file) throw std::runtime_error(file.error());
    return importDialogView(file.value(), initialImportChoices(file.value()), {}, {}, "USD");
}

void BM_PreviewAgainstParseCsv(benchmark::State& state) {
    const std::string& bytes = fiftyMegabytes();
    std::vector<double> previewMs, parseMs, ratios;
    std::string summary;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            const ImportDialogView v = preview(bytes);
            previewMs.push_back(msSince(start));
            summary = v.summary;
            start = Clock::now();
            const CsvTable rows = parseCsv(bytes);
            parseMs.push_back(msSince(start));
            benchmark::DoNotOptimize(rows.size());
            ratios.push_back(previewMs.back() / parseMs.back());
        }
    }
    state.counters["preview_ms"] = median(previewMs);
    state.counters["parseCsv_ms"] = median(parseMs);
    state.counters["ratio"] = median(ratios);
    state.SetLabel(summary);
}
BENCHMARK(BM_PreviewAgainstParseCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A main loop of small steps (a money text, the size of a view's work per
// row) that also runs what the worker posts back.
class MainLoop : public testing::FakePlatform {
public:
    void postToMain(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    struct Figures {
        double stepsPerMs = 0;
        double longestStallMs = 0;
    };
    // Runs steps until `done` turns true; the longest gap between two steps
    // is the longest the window would have been frozen.
    Figures runUntil(const std::atomic<bool>& done) {
        std::size_t steps = 0;
        double longest = 0;
        const auto start = Clock::now();
        auto last = start;
        while (!done) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (!posted_.empty()) {
                    task = std::move(posted_.front());
                    posted_.pop_front();
                }
            }
            if (task) task();
            benchmark::DoNotOptimize(formatMoney(static_cast<double>(steps % 100000) / 7.0, "USD"));
            ++steps;
            const auto now = Clock::now();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        }
        return {static_cast<double>(steps) / msSince(start), longest};
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

void BM_MainLoopWhilePreviewing(benchmark::State& state) {
    const std::string& bytes = fiftyMegabytes();
    std::vector<double> ratios, busyStalls, idleStalls, inlineStalls;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            MainLoop loop;
            BackgroundWorker worker(loop);
            // A: the preview on the worker; the loop runs until its result arrives.
            std::atomic<bool> done = false;
            double workerMs = 0;
            worker.submit("", [&]() -> BackgroundWorker::MainTask {
                const auto start = Clock::now();
                auto v = std::make_shared<ImportDialogView>(preview(bytes));
                workerMs = msSince(start);
                return [&done, v] { done = !v->summary.empty(); };
            });
            const MainLoop::Figures busy = loop.runUntil(done);
            // B: the same time with an idle worker.
            std::atomic<bool> idleDone = false;
            std::jthread timer([&] {
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(workerMs));
                idleDone = true;
            });
            const MainLoop::Figures idle = loop.runUntil(idleDone);
            timer.join();
            ratios.push_back(busy.stepsPerMs / idle.stepsPerMs);
            busyStalls.push_back(busy.longestStallMs);
            idleStalls.push_back(idle.longestStallMs);
            // And what the loop would wait with the preview on it.
            const auto start = Clock::now();
            benchmark::DoNotOptimize(preview(bytes).ready);
            inlineStalls.push_back(msSince(start));
        }
    }
    state.counters["steps_ratio_busy_idle"] = median(ratios);
    state.counters["stall_ms_worker"] = median(busyStalls);
    state.counters["stall_ms_idle"] = median(idleStalls);
    state.counters["stall_ms_inline"] = median(inlineStalls);
}
BENCHMARK(BM_MainLoopWhilePreviewing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
