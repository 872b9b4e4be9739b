// Turning the bytes of a text file into UTF-8 the way the program that wrote
// it meant them: a byte-order mark names UTF-8 or UTF-16; without one, valid
// UTF-8 is UTF-8 and anything else is read as Windows-1252, which is what
// spreadsheet programs and many banks write.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brightfold {

enum class TextEncoding { utf8, utf16le, utf16be, windows1252 };

// "UTF-8", "UTF-16 LE", "UTF-16 BE", "Windows-1252".
std::string_view encodingName(TextEncoding encoding);

struct DecodedText {
    std::string text;  // UTF-8, without a byte-order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// The text of the bytes. Fails with a message a person can act on when the
// bytes are no text at all (NUL bytes or many control characters, as in
// images, archives and spreadsheets saved in their own format).
Result<DecodedText> decodeText(std::string bytes);

}  // namespace brightfold
