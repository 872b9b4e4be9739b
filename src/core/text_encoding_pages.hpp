// The single-byte code pages the import reads: what each byte above 0x7F
// stands for.
#pragma once

#include <array>

#include "core/text_encoding.hpp"

namespace brightfold {

// Code points of the bytes 0x80..0xFF.
using CodePage = std::array<char16_t, 128>;

// The code page of a single-byte encoding; nullptr for UTF-8 and UTF-16.
const CodePage* codePageOf(TextEncoding encoding);

}  // namespace brightfold
