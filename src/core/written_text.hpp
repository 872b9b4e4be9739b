// The text a record was last written as, with the values it was written
// from. A save writes a record by first flattening its current values (every
// typed field, its unknown keys, the stored object's number and the layout)
// and reuses the text only when they are byte for byte the ones kept here;
// otherwise it writes the record afresh and keeps the new text. Nothing has
// to remember to clear it: a record whose values changed in any way no longer
// matches.
//
// The texts a save keeps share one buffer per save (records hold a part of
// it), so keeping them costs no allocation per record.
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

class WrittenText {
public:
    WrittenText() = default;
    // `values` then `text`, at `at` in `buffer`.
    WrittenText(std::shared_ptr<const std::string> buffer, std::size_t at, std::size_t valuesSize,
                std::size_t textSize)
        : buffer_(std::move(buffer)), at_(at), valuesSize_(valuesSize), textSize_(textSize) {}
    // The same, in a buffer of their own.
    WrittenText(std::string_view values, std::string_view text)
        : WrittenText(std::make_shared<const std::string>(std::string(values).append(text)), 0,
                      values.size(), text.size()) {}

    // The flattened values the text was made from.
    std::string_view values() const { return part(at_, valuesSize_); }
    // The record's text, from its '{' to its '}'.
    std::string_view text() const { return part(at_ + valuesSize_, textSize_); }

private:
    std::string_view part(std::size_t at, std::size_t size) const {
        return buffer_ ? std::string_view(*buffer_).substr(at, size) : std::string_view();
    }

    std::shared_ptr<const std::string> buffer_;
    std::size_t at_ = 0;
    std::size_t valuesSize_ = 0;
    std::size_t textSize_ = 0;
};

}  // namespace brightfold
