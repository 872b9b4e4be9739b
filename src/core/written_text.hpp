// The text a record was last written as, with the values it was written
// from. A save writes a record by first flattening its current values (every
// typed field, its unknown keys, the stored object's number and the layout)
// and reuses the text only when they are byte for byte the ones kept here;
// otherwise it writes the record afresh and keeps the new text. Nothing has
// to remember to clear it: a record whose values changed in any way no longer
// matches.
//
// The texts a save keeps share buffers per save (records hold a part of
// one), so keeping them costs no allocation per record. The texts of records
// written one after the other lie one after the other, each with the
// separator written before it, so that a save can hand a run of unchanged
// records to the file as one piece.
//
// It belongs to no record's value: copies carry it along (it still matches
// them) and it is filled in by writers of a const document, hence mutable in
// the records. Like the rest of a document it is used by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace brightfold {

// A part of a buffer kept by the records that refer to it.
struct KeptBytes {
    std::shared_ptr<const std::string> buffer;
    std::size_t at = 0;
    std::size_t size = 0;

    std::string_view view() const {
        return buffer ? std::string_view(*buffer).substr(at, size) : std::string_view();
    }
};

class WrittenText {
public:
    WrittenText() = default;
    // The flattened values, and the text with the `separatorSize` bytes of
    // separator written before it.
    WrittenText(KeptBytes values, KeptBytes separated, std::size_t separatorSize)
        : values_(std::move(values)),
          separated_(std::move(separated)),
          separatorSize_(separatorSize) {}
    // The same, in buffers of their own and without a separator.
    WrittenText(std::string_view values, std::string_view text)
        : WrittenText(own(values), own(text), 0) {}

    // The flattened values the text was made from.
    std::string_view values() const { return values_.view(); }
    // The record's text, from its '{' to its '}'.
    std::string_view text() const { return separated().substr(separatorSize_); }
    // The same with the separator and line break written before it.
    std::string_view separated() const { return separated_.view(); }
    std::size_t separatorSize() const { return separatorSize_; }

private:
    static KeptBytes own(std::string_view bytes) {
        return {std::make_shared<const std::string>(bytes), 0, bytes.size()};
    }

    KeptBytes values_;
    KeptBytes separated_;
    std::size_t separatorSize_ = 0;
};

}  // namespace brightfold
