// The save cache: a record with a written text (written_text.hpp) is written
// as that text while its values are the ones the text was made from, else
// afresh, and the new text kept for the next save. Only the document's
// sources include this.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/document.hpp"
#include "core/document/record_write.hpp"
#include "core/json_text.hpp"

namespace brightfold::document_parts {

// What the records written afresh by a save keep of it, in buffers that grow
// from one to the next, so that what is kept is copied once. Records refer to
// a buffer by place, not by address.
class KeptBuffers {
public:
    KeptBytes keep(std::string_view bytes);
    // Frees the room the last buffer has left, when it is much.
    void giveBackRoom();

private:
    std::shared_ptr<std::string> buffer_;
    std::size_t next_ = std::size_t{64} << 10;
};

// One save's cache: the records it writes come from their kept texts or are
// written afresh and kept.
class SaveCache {
public:
    void write(JsonTextWriter& w, const Income& record);
    void write(JsonTextWriter& w, const Payment& record);
    void write(JsonTextWriter& w, const Goal& record);
    void write(JsonTextWriter& w, const HistoryEntry& record);
    void write(JsonTextWriter& w, const Settings& record);

    // What this save kept stays as long as its records do: without the room
    // left in the last buffers.
    void giveBackRoom();

private:
    template <class Record>
    void writeKept(JsonTextWriter& w, const Record& record);

    FieldLists lists_;
    std::string values_;  // the flattened values of the record being written
    // The values and the texts apart, so that the texts of records written
    // one after the other lie one after the other.
    KeptBuffers keptValues_;
    KeptBuffers keptTexts_;
};

}  // namespace brightfold::document_parts
