// Reading many date texts in a row, for the computations that read a date of
// every record.
#pragma once

#include <optional>
#include <string_view>

#include "core/document.hpp"

namespace brightfold {

// Reads date texts exactly as parseDate does, with the time zone looked up
// once when the reader is made instead of once per text. For one computation
// over many records; make a new reader for the next one.
class DateReader {
public:
    DateReader();
    std::optional<TimeMs> read(std::string_view text) const;
};

}  // namespace brightfold
