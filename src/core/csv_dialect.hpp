// Which character separates the fields of a CSV text. Many European banks
// write semicolons (the comma being their decimal mark) and spreadsheets
// offer tab-separated text; everything else is comma-separated.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace brightfold {

// The separators a person can choose: comma, semicolon, tab.
std::span<const char> csvSeparators();

// The separator that splits the first rows (up to 20) best: into the same
// number of fields on most rows, and into fields that read as dates and
// amounts. A title line above the header splits into one field and counts for
// no one; the comma wins ties, so a comma file reads as it always has.
char detectCsvSeparator(std::string_view text);

// "Comma", "Semicolon", "Tab".
std::string_view separatorName(char separator);

// "comma", "semicolon", "tab", and back; nullopt for anything else.
std::string_view separatorLabel(char separator);
std::optional<char> separatorFromLabel(std::string_view label);

}  // namespace brightfold
