// Which character separates the fields of a CSV text. Many European banks
// write semicolons (the comma being their decimal mark) and spreadsheets
// offer tab-separated text; everything else is comma-separated.
#pragma once

#include <string_view>

namespace brightfold {

// ',' unless the first rows (up to 20, read outside quotes) are more
// consistently split by ';' or '\t' than by ','. A row "consistent" for a
// separator holds it as often as most rows that hold it at all; a title line
// above the header holds none and counts for no one.
char detectCsvSeparator(std::string_view text);

// "Comma", "Semicolon", "Tab".
std::string_view separatorName(char separator);

}  // namespace brightfold
