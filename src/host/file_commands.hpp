// The file commands' operations: whole-file text read with UTF-8 checking,
// truncating writes without creating folders, and strict Base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brightfold {

// Standard-alphabet Base64 with required, canonical "=" padding and no white
// space; anything else is refused with an error text.
Result<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view text);

// The whole file as UTF-8 text; an error text when it cannot be opened or
// read, or is not valid UTF-8.
Result<std::string> readTextFile(const std::string& path);

// Creates or truncates `path` and writes `bytes`. Missing parent folders are
// not created. Not atomic.
Status writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace brightfold
