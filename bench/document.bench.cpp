// Loading and saving a data file of about 10 MB, as the store does: reading
// the text into the document (parse + normalise), writing the document back
// to text, and the durable save of that text next to the floor of durably
// writing the same bytes (temporary file, fsync, rename, fsync of the folder).
//
// Two extra modes for bench/baselines.py, which times Python's json module on
// the same bytes:
//   bench_document --write-text=PATH              writes the generated file to PATH
//   bench_document --time-file=PATH [--runs=N] [--dir=DIR]
//       times load, text and save of PATH, and the durable floor, one JSON
//       line per run (save and floor alternate; DIR holds the saved file,
//       the build folder by default)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/files.hpp"
#include "bench_data.hpp"
#include "core/bounded_json.hpp"
#include "core/document_file.hpp"

namespace brightfold::bench {
namespace {

// 20,000 incomes and 30,000 payments with a history log: about 10 MB of JSON,
// with a key beside "data" as real files have.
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
        Json beside = Json::object();
        beside["data"] = nullptr;
        beside["windowState"] = Json{{"x", 10}, {"y", 20}};
        // Written and read once, so that every record keeps a stored object
        // as loaded documents do.
        Result<DocumentFile> file = readDocumentFile(documentFileText(beside, doc));
        return documentFileText(file.value().beside, file.value().doc);
    }();
    return text;
}

const DocumentFile& loadedFile() {
    static const DocumentFile file = readDocumentFile(storedText()).value();
    return file;
}

std::string benchDirectory() {
    const char* dir = std::getenv("BENCH_DIR");
    return dir ? dir : ".";
}

void DocumentLoad(benchmark::State& state) {
    const std::string& text = storedText();
    for (auto _ : state) {
        state.PauseTiming();
        std::string read = text;  // the store reads the file into a string of its own
        read.reserve(text.size() + 128);
        state.ResumeTiming();
        Result<DocumentFile> file = readDocumentFile(std::move(read));
        benchmark::DoNotOptimize(file.value().doc.incomes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void DocumentText(benchmark::State& state) {
    const DocumentFile& file = loadedFile();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string out = documentFileText(file.beside, file.doc);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

// The durable save: the text, then the durable replace of the file, as the
// store does (every iteration after the first hands the records over from
// the texts they kept, in pieces).
void DocumentSaveDurable(benchmark::State& state) {
    const DocumentFile& file = loadedFile();
    const std::string path = benchDirectory() + "/bench-document.json";
    std::string own;
    std::vector<std::string_view> pieces;
    for (auto _ : state) {
        writeDocumentFilePieces(file.beside, file.doc, own, pieces);
        if (!replaceFileDurably(posixFileSystem(), path, pieces))
            state.SkipWithError("write failed");
    }
    ::unlink(path.c_str());
}

// The floor: the same bytes written durably, with nothing to build.
void DurableWriteFloor(benchmark::State& state) {
    const std::string& text = storedText();
    const std::string path = benchDirectory() + "/bench-document.json";
    for (auto _ : state) {
        if (!replaceFileDurably(posixFileSystem(), path, text)) state.SkipWithError("write failed");
    }
    ::unlink(path.c_str());
}

// A save after an action: one income renamed, then the durable save.
void DocumentSaveAfterEdit(benchmark::State& state) {
    DocumentFile file = readDocumentFile(storedText()).value();
    std::string own;
    std::vector<std::string_view> pieces;
    writeDocumentFilePieces(file.beside, file.doc, own, pieces);  // as the save before
    const std::string path = benchDirectory() + "/bench-document.json";
    std::size_t next = 0;
    for (auto _ : state) {
        file.doc.incomes[next++ % file.doc.incomes.size()].name += "!";
        writeDocumentFilePieces(file.beside, file.doc, own, pieces);
        if (!replaceFileDurably(posixFileSystem(), path, pieces))
            state.SkipWithError("write failed");
    }
    ::unlink(path.c_str());
}

// The reading alone: the text into a Json tree.
void JsonRead(benchmark::State& state) {
    const std::string& text = storedText();
    for (auto _ : state) {
        Result<Json> read = readBoundedJson(text, kDataFileJsonLimits);
        benchmark::DoNotOptimize(read.value().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

BENCHMARK(DocumentLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentText)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentSaveDurable)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentSaveAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(DurableWriteFloor)->Unit(benchmark::kMillisecond);

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// One JSON line per run: load, text, save (text + durable write) and the
// durable floor of the same bytes, the last two alternating, then a save
// after an edit. The text is the first one after the load, which builds every
// record's stored object from the file's parse, writes every record afresh and
// keeps its text; the saves after it write the records no edit changed from
// the texts they kept.
int timeFile(const std::string& path, int runs, const std::string& dir) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string target = dir + "/bench-document.json";
    for (int run = 0; run < runs; ++run) {
        std::string read = text;  // the store reads the file into a string of its own
        read.reserve(text.size() + 128);
        auto start = std::chrono::steady_clock::now();
        Result<DocumentFile> file = readDocumentFile(std::move(read));
        const double loadMs = msSince(start);
        if (!file) {
            std::fprintf(stderr, "%s\n", file.error().c_str());
            return 1;
        }
        // What every save writes into, kept from one save to the next as
        // the store keeps it.
        std::string own;
        std::vector<std::string_view> pieces;
        start = std::chrono::steady_clock::now();
        writeDocumentFilePieces(file.value().beside, file.value().doc, own, pieces);
        const double textMs = msSince(start);

        double saveMs = 0, floorMs = 0;
        for (int half = 0; half < 2; ++half) {
            const bool saveFirst = run % 2 == 0;
            start = std::chrono::steady_clock::now();
            if ((half == 0) == saveFirst) {
                writeDocumentFilePieces(file.value().beside, file.value().doc, own, pieces);
                if (!replaceFileDurably(posixFileSystem(), target, pieces)) return 1;
                saveMs = msSince(start);
            } else {
                if (!replaceFileDurably(posixFileSystem(), target, text)) return 1;
                floorMs = msSince(start);
            }
        }
        // A save after an action: one income and one payment changed.
        DataDocument& doc = file.value().doc;
        doc.incomes[doc.incomes.size() / 2].name += " (renamed)";
        doc.payments[doc.payments.size() / 3].note += " (edited)";
        start = std::chrono::steady_clock::now();
        writeDocumentFilePieces(file.value().beside, doc, own, pieces);
        if (!replaceFileDurably(posixFileSystem(), target, pieces)) return 1;
        const double editSaveMs = msSince(start);
        std::printf(
            "{\"run\": %d, \"load_ms\": %.3f, \"text_ms\": %.3f, \"save_ms\": %.3f, "
            "\"floor_ms\": %.3f, \"edit_save_ms\": %.3f, \"bytes\": %zu}\n",
            run, loadMs, textMs, saveMs, floorMs, editSaveMs, text.size());
        std::fflush(stdout);
    }
    ::unlink(target.c_str());
    return 0;
}

}  // namespace
}  // namespace brightfold::bench

int main(int argc, char** argv) {
    std::string timePath;
    std::string dir = ".";
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--write-text=")) {
            std::ofstream(arg.substr(13), std::ios::binary) << brightfold::bench::storedText();
            return 0;
        }
        if (arg.starts_with("--time-file=")) timePath = arg.substr(12);
        if (arg.starts_with("--runs=")) runs = std::max(1, std::stoi(arg.substr(7)));
        if (arg.starts_with("--dir=")) dir = arg.substr(6);
    }
    if (!timePath.empty()) return brightfold::bench::timeFile(timePath, runs, dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
