// Any bytes as the stored data document: read through the data file's
// bounded reader, normalised, written back and shown (title, exports) without
// failing; a second load of what was written gives the same document, and a
// save with no change writes every stored value back as it was. Read as a
// data file, it gives the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bounded_json.hpp"
#include "core/csv.hpp"
#include "core/document.hpp"
#include "core/document_file.hpp"
#include "core/format.hpp"
#include "core/json.hpp"

using namespace brightfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Result<Json> read = readBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size),
                                        kDataFileJsonLimits);
    if (!read) return 0;
    const Json& stored = read.value();

    const DataDocument doc = normalizeDocument(stored);
    const Json written = toJson(doc);
    const std::string text = written.dump(2);

    // A document loads back as it was written.
    const Json reread = Json::parse(text, nullptr, false);
    if (reread.is_discarded()) __builtin_trap();
    if (toJson(normalizeDocument(reread)).dump() != written.dump()) __builtin_trap();

    // Nothing stored is lost: every entry of every stored list, every stored
    // field of a record and every stored setting comes back as the same JSON
    // value (records may gain the fields they always carry).
    if (stored.is_object()) {
        for (const char* list : {"incomes", "payments", "goals", "history"}) {
            auto it = stored.find(list);
            if (it == stored.end() || !it->is_array()) continue;
            const Json& out = written[list];
            if (!out.is_array() || out.size() != it->size()) __builtin_trap();
            for (std::size_t i = 0; i < it->size(); ++i) {
                const Json& entry = (*it)[i];
                if (!entry.is_object()) {
                    if (out[i] != entry) __builtin_trap();
                    continue;
                }
                for (auto f = entry.begin(); f != entry.end(); ++f) {
                    if (list == std::string("incomes") &&
                        (f.key() == "isClient" || f.key() == "kind"))
                        continue;
                    if (!out[i].contains(f.key()) || out[i][f.key()] != f.value()) __builtin_trap();
                }
            }
        }
        auto settings = stored.find("settings");
        if (settings != stored.end() && settings->is_object()) {
            for (auto f = settings->begin(); f != settings->end(); ++f)
                if (written["settings"][f.key()] != f.value()) __builtin_trap();
        }
    }

    // Read as the store reads a data file (straight from the parse, records
    // building their stored objects when asked), the same document. (Both
    // readers take a NUL byte as the end of the text: one inside the file
    // would cut it short.)
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (stored.is_object() && input.find('\0') == std::string_view::npos) {
        Result<DocumentFile> file = readDocumentFile("{\"data\":" + std::string(input) + "}");
        if (!file) {
            // Refused only when the nesting one level down is too deep.
            if (jsonNestingDepth(input, kDataFileJsonLimits.maxDepth) <
                kDataFileJsonLimits.maxDepth)
                __builtin_trap();
        } else {
            const Json beside = Json{{"data", nullptr}};
            if (documentFileText(file.value().beside, file.value().doc) !=
                documentFileText(beside, doc))
                __builtin_trap();
            if (toJson(file.value().doc) != written) __builtin_trap();
        }
    }

    // Everything shown from a document copes with whatever it holds.
    const double now = 1.75e12;
    (void)trayTitle(doc, now);
    (void)paymentsCsv(doc);
    (void)incomesCsv(doc, now);
    for (const Income& income : doc.incomes) (void)nameInitial(income.name);
    return 0;
}
