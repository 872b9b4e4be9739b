/*
 * Converts the bytes of a text file to UTF-8, in an encoding that is either given or detected.
 * Detection goes from firm signs to guesses: a byte order mark, the zero bytes of unmarked UTF-16,
 * valid UTF-8, and last a choice between two Windows code pages by counting words that suit a
 * language. That order matters, because a single-byte page gives some reading of nearly any input.
 * The detecting decodeText hands marked text and UTF-16 to the overload with a given encoding, and
 * decoded text passes through checked, which refuses what looks binary.
 */
#include "core/text_encoding.hpp"

#include <algorithm>
#include <array>

#include "core/format_utf8.hpp"
#include "core/text_encoding_pages.hpp"

namespace brightfold {

namespace {

// encodingFromLabel searches this table and textEncodings exposes it, so an encoding left out here
// can be neither listed nor found by its label.
constexpr std::array<TextEncoding, 10> kEncodings = {
    TextEncoding::utf8,        TextEncoding::utf16le,     TextEncoding::utf16be,
    TextEncoding::windows1252, TextEncoding::windows1250, TextEncoding::windows1257,
    TextEncoding::iso8859_1,   TextEncoding::iso8859_2,   TextEncoding::iso8859_13,
    TextEncoding::iso8859_15,
};

std::string fromCodePage(std::string_view bytes, const CodePage& page) {
    std::string out;
    // An eighth extra leaves room for letters beyond ASCII, which take two or more bytes in UTF-8.
    // The string still grows if that is too little.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A page holds only the upper 128 characters, as the lower half is ASCII: byte 0xE9 is
        // entry 0x69.
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, page[b - 0x80]);
    }
    return out;
}

std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    // Reads two bytes, so i + 1 must be inside the input. The casts to unsigned char keep bytes
    // from 0x80 up from turning negative before they are combined.
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    std::size_t i = 0;
    // Clears the lowest bit, so 7 bytes give 6 and the loop reads only full pairs.
    const std::size_t whole = bytes.size() & ~std::size_t{1};
    while (i < whole) {
        const char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i < whole) {
            // The next unit is only looked at here. Unless it completes the pair, i stays before
            // it and the next turn decodes it on its own.
            const char32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner cannot be written as UTF-8.
        appendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
    }
    if (bytes.size() != whole) appendUtf8(out, 0xFFFD);  // a lone last byte
    return out;
}

// Text files hold no NUL bytes and few control characters other than tabs,
// line breaks and form feeds; binary files are full of them.
bool looksBinary(std::string_view text) {
    const std::string_view head = text.substr(0, 64 * 1024);
    std::size_t controls = 0;
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        // One NUL settles it, without regard to the share of other control characters.
        if (b == 0) return true;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') ++controls;
    }
    // Multiplying avoids fractions: 1 control in 100 bytes passes and 2 do not. Empty input gives
    // 0 > 0, so it counts as text.
    return controls * 100 > head.size();  // more than 1 %
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    // substr cuts at the end of the input, so bytes shorter than the prefix compare as unequal.
    return bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 written without a mark: mostly ASCII text, so one byte of nearly
// every pair is zero and the other nearly never. nullopt when it is not.
std::optional<TextEncoding> markLessUtf16(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 4096 & ~std::size_t{1});
    const std::size_t pairs = head.size() / 2;
    // A single pair is too little evidence, so such short input goes on to the other tests.
    if (pairs < 2) return std::nullopt;
    std::size_t evenZeros = 0, oddZeros = 0;
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        evenZeros += head[i] == '\0';
        oddZeros += head[i + 1] == '\0';
    }
    // At least 90 % and at most 10 % of the pairs, in whole numbers: of 50 pairs, 45 zeros are
    // "most" and 5 are "few".
    const auto most = [&](std::size_t n) { return n * 10 >= pairs * 9; };
    const auto few = [&](std::size_t n) { return n * 10 <= pairs; };
    // The high byte of an ASCII character is zero and comes second in little endian: "A" is 41 00.
    if (most(oddZeros) && few(evenZeros)) return TextEncoding::utf16le;
    if (most(evenZeros) && few(oddZeros)) return TextEncoding::utf16be;
    return std::nullopt;
}

// ---- Which single-byte code page ---------------------------------------------

// The letters beyond ASCII that each language writes, lower case. A word
// "fits" a language when every such letter of it is one the language uses.
constexpr std::u16string_view kCentralAlphabets[] = {
    u"\u00E1\u010D\u010F\u00E9\u011B\u00ED\u0148\u00F3\u0159\u0161\u0165\u00FA\u016F\u00FD"
    u"\u017E",  // Czech
    u"\u00E1\u00E4\u010D\u010F\u00E9\u00ED\u013A\u013E\u0148\u00F3\u00F4\u0155\u0161\u0165"
    u"\u00FA\u00FD\u017E",                                      // Slovak
    u"\u0105\u0107\u0119\u0142\u0144\u00F3\u015B\u017A\u017C",  // Polish
    u"\u00E1\u00E9\u00ED\u00F3\u00F6\u0151\u00FA\u00FC\u0171",  // Hungarian
    u"\u010D\u0107\u0111\u0161\u017E",                          // Slovene, Croatian
    u"\u0103\u00E2\u00EE\u015F\u0163",                          // Romanian
    u"\u00E4\u00F6\u00FC\u00DF",                                // German
};
// German is in both lists because its letters have the same bytes in both pages. A German word
// thus adds one to either count, and text with no other accented words ends in a tie, which goes
// to Windows-1252.
constexpr std::u16string_view kWesternAlphabets[] = {
    u"\u00E4\u00F6\u00FC\u00DF",  // German
    u"\u00E0\u00E2\u00E6\u00E7\u00E9\u00E8\u00EA\u00EB\u00EF\u00EE\u00F4\u0153\u00F9\u00FB\u00FC"
    u"\u00FF",                                                                    // French
    u"\u00E1\u00E9\u00ED\u00F1\u00F3\u00FA\u00FC",                                // Spanish
    u"\u00E1\u00E2\u00E3\u00E0\u00E7\u00E9\u00EA\u00ED\u00F3\u00F4\u00F5\u00FA",  // Portuguese
    u"\u00E0\u00E8\u00E9\u00EC\u00ED\u00EE\u00F2\u00F3\u00F9\u00FA",              // Italian
    u"\u00E1\u00E9\u00EB\u00E8\u00EF\u00F3\u00F6\u00FC",                          // Dutch
    u"\u00E6\u00F8\u00E5\u00E9",                                      // Danish, Norwegian
    u"\u00E5\u00E4\u00F6\u00E9",                                      // Swedish, Finnish
    u"\u00E1\u00F0\u00E9\u00ED\u00F3\u00FA\u00FD\u00FE\u00E6\u00F6",  // Icelandic
};

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The two excluded values are the multiplication and division signs, which lie among the
    // letters.
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

// How many words of the bytes, read with `page`, fit one of the languages.
std::size_t fittingWords(std::string_view bytes, const CodePage& page,
                         std::span<const std::u16string_view> alphabets) {
    std::size_t words = 0;
    std::u16string accents;  // the current word's letters beyond ASCII
    bool inWord = false;
    const auto endWord = [&] {
        // Words in plain ASCII read the same with either page, so they are no evidence and are not
        // counted.
        if (!accents.empty()) {
            const auto fits = [&](std::u16string_view alphabet) {
                // All accents of the word must belong to one and the same alphabet; letters spread
                // over two languages do not fit.
                return std::all_of(accents.begin(), accents.end(), [&](char16_t c) {
                    return alphabet.find(c) != std::u16string_view::npos;
                });
            };
            if (std::any_of(alphabets.begin(), alphabets.end(), fits)) ++words;
        }
        accents.clear();
        inWord = false;
    };
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const char32_t c = b < 0x80 ? char32_t{b} : char32_t{page[b - 0x80]};
        if (!isLetter(c)) {
            if (inWord) endWord();
            continue;
        }
        inWord = true;
        // The alphabets are in lower case, so capitals must be lowered before the search. isLetter
        // admits nothing above U+024F, so the value fits a char16_t.
        if (c >= 0x80) accents += static_cast<char16_t>(lowerLatinLetter(c));
    }
    // The input may end inside a word. After a separator accents is empty and this call counts
    // nothing.
    endWord();
    return words;
}

// Windows-1250 when more words read as Central European words with it than
// as Western European words with Windows-1252; Windows-1252 otherwise.
TextEncoding singleByteEncoding(std::string_view bytes) {
    // Limits the work on large files, as the sample is read twice. For example, the bytes F8 ED 9A
    // within one word are ř, í, š in Windows-1250, which fits Czech, but ø, í, š in Windows-1252,
    // which fits none of the Western alphabets.
    const std::string_view sample = bytes.substr(0, 256 * 1024);
    const std::size_t central =
        fittingWords(sample, *codePageOf(TextEncoding::windows1250), kCentralAlphabets);
    const std::size_t western =
        fittingWords(sample, *codePageOf(TextEncoding::windows1252), kWesternAlphabets);
    return central > western ? TextEncoding::windows1250 : TextEncoding::windows1252;
}

constexpr std::string_view kNotText =
    "This file isn't text. Export it from your bank or spreadsheet as CSV and try again.";

// Looks at the decoded text because the raw bytes of good UTF-16 are full of zeros, which would
// make it seem binary.
Result<DecodedText> checked(DecodedText decoded) {
    if (looksBinary(decoded.text)) return fail(std::string(kNotText));
    return decoded;
}

}  // namespace

// The span refers to a constant table with static lifetime, so a caller may keep it.
std::span<const TextEncoding> textEncodings() { return kEncodings; }

char32_t lowerLatinLetter(char32_t c) {
    // In these two ranges the small letter lies 0x20 above its capital; 0xD7 is the multiplication
    // sign and has none.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    // The small form of U+0178 lies back in Latin-1, outside the pairs handled below.
    if (c == 0x178) return 0xFF;
    // Capital and small letters alternate here, with capitals on even values: U+010C becomes
    // U+010D.
    const bool evenUpper =
        (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x218 && c <= 0x21B);
    // In these ranges the capitals are odd instead: U+0141 becomes U+0142. Small letters fail the
    // parity test and come back unchanged.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) return c + 1;
    return c;
}

std::string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8:
            return "UTF-8";
        case TextEncoding::utf16le:
            return "UTF-16 LE";
        case TextEncoding::utf16be:
            return "UTF-16 BE";
        case TextEncoding::windows1252:
            return "Windows-1252";
        case TextEncoding::windows1250:
            return "Windows-1250";
        case TextEncoding::windows1257:
            return "Windows-1257";
        case TextEncoding::iso8859_1:
            return "ISO-8859-1";
        case TextEncoding::iso8859_2:
            return "ISO-8859-2";
        case TextEncoding::iso8859_13:
            return "ISO-8859-13";
        case TextEncoding::iso8859_15:
            return "ISO-8859-15";
    }
    return "UTF-8";
}

// encodingFromLabel compares against these texts, so changing one changes which labels are
// accepted.
std::string_view encodingLabel(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8:
            return "utf-8";
        case TextEncoding::utf16le:
            return "utf-16le";
        case TextEncoding::utf16be:
            return "utf-16be";
        case TextEncoding::windows1252:
            return "windows-1252";
        case TextEncoding::windows1250:
            return "windows-1250";
        case TextEncoding::windows1257:
            return "windows-1257";
        case TextEncoding::iso8859_1:
            return "iso-8859-1";
        case TextEncoding::iso8859_2:
            return "iso-8859-2";
        case TextEncoding::iso8859_13:
            return "iso-8859-13";
        case TextEncoding::iso8859_15:
            return "iso-8859-15";
    }
    return "utf-8";
}

std::optional<TextEncoding> encodingFromLabel(std::string_view label) {
    // The comparison is exact, case included: "utf-8" is found and "UTF-8" is not.
    for (TextEncoding e : kEncodings)
        if (encodingLabel(e) == label) return e;
    return std::nullopt;
}

Result<DecodedText> decodeText(std::string bytes) {
    // The view refers to the storage of bytes and must not be read after a move; the branches that
    // move bytes return at once.
    const std::string_view view = bytes;
    // The mark only picks the encoding here; the other overload strips it.
    if (startsWith(view, "\xEF\xBB\xBF")) return decodeText(std::move(bytes), TextEncoding::utf8);
    if (startsWith(view, "\xFF\xFE")) return decodeText(std::move(bytes), TextEncoding::utf16le);
    if (startsWith(view, "\xFE\xFF")) return decodeText(std::move(bytes), TextEncoding::utf16be);
    if (const auto utf16 = markLessUtf16(view)) return decodeText(std::move(bytes), *utf16);
    // Checked on the bytes: other text with NUL bytes lands here too, and
    // reading it one byte at a time would only give noise.
    if (looksBinary(view)) return fail(std::string(kNotText));
    // Pure ASCII is valid UTF-8 and ends here. Accented text in a single-byte page seldom forms
    // valid sequences, so it falls through to the guess by words.
    if (isValidUtf8(view)) return checked({std::move(bytes), TextEncoding::utf8});
    const TextEncoding page = singleByteEncoding(view);
    return checked({fromCodePage(view, *codePageOf(page)), page});
}

Result<DecodedText> decodeText(std::string bytes, TextEncoding encoding) {
    const std::string_view view = bytes;
    switch (encoding) {
        case TextEncoding::utf8:
            // The erase makes the view stale, so the lines after it read bytes itself.
            if (startsWith(view, "\xEF\xBB\xBF")) bytes.erase(0, 3);
            // When the caller names UTF-8, invalid sequences do not refuse the file; the text goes
            // through sanitizeUtf8 instead.
            if (!isValidUtf8(bytes)) bytes = sanitizeUtf8(bytes);
            return checked({std::move(bytes), encoding});
        case TextEncoding::utf16le:
            // The mark is optional, as markLessUtf16 also leads here. Left in, it would become a
            // U+FEFF at the start of the text.
            return checked(
                {fromUtf16(view.substr(startsWith(view, "\xFF\xFE") ? 2 : 0), true), encoding});
        case TextEncoding::utf16be:
            return checked(
                {fromUtf16(view.substr(startsWith(view, "\xFE\xFF") ? 2 : 0), false), encoding});
        default:
            // The single-byte pages share the ASCII control characters, so the raw bytes can be
            // tested before any conversion work is done.
            if (looksBinary(view)) return fail(std::string(kNotText));
            return checked({fromCodePage(view, *codePageOf(encoding)), encoding});
    }
}

}  // namespace brightfold
