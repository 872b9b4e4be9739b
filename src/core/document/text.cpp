// The document as text, from the save cache.
#include <algorithm>
#include <cstddef>

#include "core/document.hpp"
#include "core/document/save_cache.hpp"
#include "core/document/shape.hpp"
#include "core/json_text.hpp"

namespace brightfold {
namespace {

// About how long the text of `doc` is: what its records were last written
// as, with the line breaks and indentation around them.
std::size_t textSizeHint(const DataDocument& doc, int indent) {
    std::size_t size = 4096 + doc.settings.written.text().size();
    const std::size_t around = 4 + static_cast<std::size_t>(std::max(indent, 0)) * 4;
    const auto add = [&](const auto& list) {
        for (const auto& record : list) size += record.written.text().size() + around;
    };
    add(doc.incomes);
    add(doc.payments);
    add(doc.goals);
    add(doc.history);
    return size;
}

}  // namespace

void writeDocument(JsonTextWriter& w, const DataDocument& doc) {
    // A fresh string is given the room the text will take. One that held an
    // earlier text, as a save's does, has about that room already, and the
    // estimate would read every record once more.
    constexpr std::size_t kRoomOfAnEarlierText = std::size_t{64} << 10;
    if (w.room() < kRoomOfAnEarlierText) w.reserve(textSizeHint(doc, w.indent()));
    document_parts::SaveCache cache;
    document_parts::writeShape(
        w, doc, [&](JsonTextWriter& to, const auto& record) { cache.write(to, record); });
    cache.giveBackRoom();
}

}  // namespace brightfold
