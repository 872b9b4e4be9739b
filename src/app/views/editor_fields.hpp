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

// True for "YYYY-MM-DD" naming a real calendar day.
bool isLocalDateString(std::string_view text);

}  // namespace brightfold
