// Reading the text fields of the editors: decimal numbers and local date
// strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brightfold {

// A decimal number as a number field gives it ("49.5", "6000", "1e3", with
// surrounding white space allowed); nullopt for anything else or a value
// that is not finite.
std::optional<double> readDecimal(std::string_view text);

// An amount typed in an editor, read by the rules of the CSV amount reader: a
// comma followed by one or two digits is the decimal mark, one followed by
// three digits groups thousands ("12,50" is 12.5, "1,250" is 1250,
// "1.234,56" is 1234.56); a single point with no comma is the decimal mark
// ("1234.567"). Only digits, those separators, white space around and a
// leading sign; nullopt for anything else, for an exponent ("1e5") and for a
// trillion or more.
std::optional<double> readAmount(std::string_view text);

// True for "YYYY-MM-DD" naming a real calendar day.
bool isLocalDateString(std::string_view text);

}  // namespace brightfold
