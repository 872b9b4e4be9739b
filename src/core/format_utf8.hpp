// Small UTF-8 helpers shared by the text formatters and the CSV reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brightfold {

// One decoded code point and the number of bytes it took. `length` is 0 at the
// end of the text; an invalid sequence gives `valid` false and length 1 (the
// offending byte), so a caller can always make progress.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the code point that starts at `pos`. Rejects overlong forms,
// surrogates and values above U+10FFFF.
Utf8Char decodeUtf8(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t code);

// True when the whole text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// The text with every ill-formed byte replaced by U+FFFD. ASCII bytes are never
// touched, so delimiters keep their places.
std::string sanitizeUtf8(std::string_view text);

// White space as JavaScript's trim sees it.
bool isJsWhiteSpace(char32_t code);

}  // namespace brightfold
