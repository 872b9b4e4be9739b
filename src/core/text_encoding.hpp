// Turning the bytes of a text file into UTF-8 the way the program that wrote
// it meant them: a byte-order mark names UTF-8 or UTF-16; without one, valid
// UTF-8 is UTF-8, text with a zero byte beside every ASCII character is
// UTF-16, and anything else is read with the single-byte code page its
// letters fit best: Windows-1250 when they spell Central European words,
// else Windows-1252, which is what spreadsheet programs and many banks write.
// The person importing may name any of the encodings instead.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brightfold {

enum class TextEncoding {
    utf8,
    utf16le,
    utf16be,
    windows1252,
    windows1250,
    windows1257,
    iso8859_1,
    iso8859_2,
    iso8859_13,
    iso8859_15,
};

// Every encoding, in the order a person picks from.
std::span<const TextEncoding> textEncodings();

// "UTF-8", "UTF-16 LE", "UTF-16 BE", "Windows-1252", "ISO-8859-2", ...
std::string_view encodingName(TextEncoding encoding);

// The encoding's label as the web knows it ("utf-8", "utf-16le",
// "windows-1250", "iso-8859-2"), and back; nullopt for an unknown label.
std::string_view encodingLabel(TextEncoding encoding);
std::optional<TextEncoding> encodingFromLabel(std::string_view label);

// The lower-case form of an ASCII, Latin-1 or Latin Extended-A letter
// ("Č" → "č"); any other code point as it is.
char32_t lowerLatinLetter(char32_t c);

struct DecodedText {
    std::string text;  // UTF-8, without a byte-order mark
    TextEncoding encoding = TextEncoding::utf8;
};

// The text of the bytes. Fails with a message a person can act on when the
// bytes are no text at all (NUL bytes or many control characters, as in
// images, archives and spreadsheets saved in their own format).
Result<DecodedText> decodeText(std::string bytes);

// The text of the bytes read in the given encoding (a byte-order mark of that
// encoding is skipped; bytes that are not UTF-8 in UTF-8 become U+FFFD).
// Fails as above for bytes that are no text.
Result<DecodedText> decodeText(std::string bytes, TextEncoding encoding);

}  // namespace brightfold
