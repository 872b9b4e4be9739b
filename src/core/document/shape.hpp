// The document's shape, walked once for both ways of writing it: into a Json
// tree (toJson) and as text (writeDocument). A writer has the text writer's
// calls (beginObject, key, value, text, null, ...); records go through
// `writeRecord(writer, record)`, which the text writes from its save cache.
// Only the document's sources include this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/document.hpp"
#include "core/document/schema.hpp"

namespace brightfold::document_parts {

// What could not be read from the stored list `key`, if anything.
inline const Json* unreadableList(const DataDocument& doc, const char* key) {
    if (!doc.unreadable.is_object()) return nullptr;
    auto it = doc.unreadable.find(key);
    return it == doc.unreadable.end() ? nullptr : &*it;
}

// Writes a list and puts back what could not be read from it, each entry at
// its stored position (or at the end when the list has become shorter); a
// stored value that was not a list is written in place of the list while the
// list is empty.
template <class Writer, class Record, class WriteRecord>
void writeList(Writer& w, const std::vector<Record>& list, const DataDocument& doc, const char* key,
               WriteRecord& writeRecord) {
    const auto writeOne = [&](const Record& record) {
        if constexpr (std::is_same_v<Record, std::string>)
            w.text(record);
        else
            writeRecord(w, record);
    };
    w.key(key);
    const Json* kept = unreadableList(doc, key);
    if (kept && !kept->is_array()) {
        if (list.empty()) {
            w.value(*kept);
            return;
        }
        kept = nullptr;
    }
    w.beginArray();
    std::size_t written = 0;
    std::size_t next = 0;
    if (kept) {
        for (const Json& entry : *kept) {
            const std::size_t at = entry.value("at", std::size_t{0});
            for (; written < at && next < list.size(); ++written) writeOne(list[next++]);
            w.value(entry.value("value", Json()));
            ++written;
        }
    }
    while (next < list.size()) writeOne(list[next++]);
    w.endArray();
}

template <class Writer, class WriteRecord>
void writeShape(Writer& w, const DataDocument& doc, WriteRecord&& writeRecord) {
    w.beginObject();
    w.key("version");
    w.value(doc.version);
    writeList(w, doc.incomes, doc, "incomes", writeRecord);
    writeList(w, doc.payments, doc, "payments", writeRecord);
    writeList(w, doc.goals, doc, "goals", writeRecord);
    w.key("primaryGoalId");
    if (doc.primaryGoalId)
        w.text(*doc.primaryGoalId);
    else if (!doc.storedPrimaryGoalId.is_null())
        w.value(doc.storedPrimaryGoalId);
    else
        w.null();
    writeList(w, doc.history, doc, "history", writeRecord);
    w.key("settings");
    writeRecord(w, doc.settings);
    if (doc.stripeExcluded) {
        writeList(w, *doc.stripeExcluded, doc, "stripeExcluded", writeRecord);
    } else if (const Json* kept = unreadableList(doc, "stripeExcluded");
               kept && !kept->is_array()) {
        w.key("stripeExcluded");
        w.value(*kept);
    }
    if (doc.extra.is_object()) {
        for (auto it = doc.extra.begin(); it != doc.extra.end(); ++it) {
            if (std::find(std::begin(kDocumentKeys), std::end(kDocumentKeys), it.key()) !=
                std::end(kDocumentKeys))
                continue;
            w.key(it.key());
            w.value(it.value());
        }
    }
    w.endObject();
}

}  // namespace brightfold::document_parts
