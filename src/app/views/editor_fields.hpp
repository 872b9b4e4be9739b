// Reading the text fields of the editors: decimal numbers, local date
// strings and text values from the page's JSON drafts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace brightfold {

// A decimal number as a number field gives it ("49.5", "6000", "1e3", with
// surrounding white space allowed); nullopt for anything else or a value
// that is not finite.
std::optional<double> readDecimal(std::string_view text);

// True for "YYYY-MM-DD" naming a real calendar day.
bool isLocalDateString(std::string_view text);

// The text under `key` of a draft object: a string as is, a number in its
// shortest form, anything else (or a missing key) as "".
std::string draftText(const Json& draft, const char* key);

}  // namespace brightfold
