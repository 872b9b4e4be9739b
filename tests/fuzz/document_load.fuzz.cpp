// Any bytes as the stored data document: parsed without exceptions,
// normalised, written back and shown (title, exports) without failing, and a
// second load of what was written gives the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/csv.hpp"
#include "core/document.hpp"
#include "core/format.hpp"
#include "core/json.hpp"

using namespace brightfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Json stored = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (stored.is_discarded()) return 0;

    const DataDocument doc = normalizeDocument(stored);
    const Json written = toJson(doc);
    const std::string text = written.dump(2);

    // A document loads back as it was written.
    const Json reread = Json::parse(text, nullptr, false);
    if (reread.is_discarded()) __builtin_trap();
    if (toJson(normalizeDocument(reread)).dump() != written.dump()) __builtin_trap();

    // Everything shown from a document copes with whatever it holds.
    const double now = 1.75e12;
    (void)trayTitle(doc, now);
    (void)paymentsCsv(doc);
    (void)incomesCsv(doc, now);
    for (const Income& income : doc.incomes) (void)nameInitial(income.name);
    return 0;
}
