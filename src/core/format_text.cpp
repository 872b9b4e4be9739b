// Text helpers: UTF-8 decoding, JavaScript-style trimming, name initials and
// ordinals.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/format.hpp"
#include "core/format_utf8.hpp"

namespace brightfold {

// Decodes, checks, repairs and trims UTF-8 text by code point, and derives name initials and
// ordinals. decodeUtf8 is the base of the text functions: it reports a code point, the bytes it
// covers and whether they were valid. A bad sequence counts as one byte, so a loop that adds the
// length moves on; only a position at or past the end gives length 0. nameInitial trims first,
// then collects the code points that form the first visible character. ordinal works on numbers
// alone.
Utf8Char decodeUtf8(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return {0, 0, false};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need = 0;
    char32_t code = 0;
    char32_t min = 0;
    // The lead byte fixes the length and the payload bits. 0xC0 and 0xC1 could only start overlong
    // forms, and leads above 0xF4 would pass 0x10FFFF, so these end in the error branch, as do
    // stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, code = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, code = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, code = b0 & 0x07, min = 0x10000;
    } else {
        return {0xFFFD, 1, false};
    }
    // pos + need is the index of the last byte of the sequence, so it must lie inside the text
    // before the loop reads it.
    if (pos + need >= text.size()) return {0xFFFD, 1, false};
    for (std::size_t i = 1; i <= need; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1, false};
        // Each continuation byte adds six bits: for E2 82 AC the code goes from 0x2 to 0x82 to
        // 0x20AC, the euro sign.
        code = (code << 6) | (b & 0x3F);
    }
    // min rejects overlong forms, such as E0 80 80, which decodes to 0. Surrogates are not valid
    // in UTF-8 either.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {0xFFFD, 1, false};
    }
    return {code, need + 1, true};
}

// The value is encoded as given, without a check, so callers must pass a code point up to 0x10FFFF
// that is not a surrogate.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Skip ASCII eight bytes at a time: most files are mostly ASCII.
        while (i + 8 <= n) {
            std::uint64_t chunk;
            // memcpy reads the eight bytes whatever their alignment. The mask tests the top bit of
            // each byte, so the byte order does not matter.
            std::memcpy(&chunk, text.data() + i, 8);
            if (chunk & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        // Handles the ASCII bytes in front of a non-ASCII one in the same chunk, and a tail
        // shorter than eight bytes.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = decodeUtf8(text, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = decodeUtf8(text, i);
        if (c.valid) {
            out.append(text.substr(i, c.length));
        } else {
            // Each bad byte gets its own replacement character: a three-byte sequence cut after
            // two bytes yields two. The replacement takes three bytes, so the result can outgrow
            // the reserved size.
            appendUtf8(out, 0xFFFD);
        }
        i += c.length;
    }
    return out;
}

bool isJsWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trimText(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Utf8Char c = decodeUtf8(text, begin);
        if (!c.valid || !isJsWhiteSpace(c.code)) break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        // Steps over at most three continuation bytes, since no code point is longer than four
        // bytes.
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const Utf8Char c = decodeUtf8(text, start);
        // The decoded code point must end exactly at end; if it is shorter, stray bytes follow it
        // and trimming stops there.
        if (!c.valid || start + c.length != end || !isJsWhiteSpace(c.code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

namespace {

// Upper case of one code point for the scripts names are commonly written in:
// Latin (with its extensions), Greek, Cyrillic, Armenian and full-width Latin.
// Code points without a single-character upper case come back unchanged.
char32_t upperCase(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    if (c >= 0x100 && c <= 0x17F) {
        // Must come before the pair rule below, which would turn the odd 0x131 into 0x130.
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        if (c == 0x138 || c == 0x149) return c;
        const bool oddLower = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
        // Here the small letter is the odd one of each pair: 0x101 becomes 0x100, and 0x100 stays.
        if (oddLower) return (c & 1) ? c - 1 : c;
        // 0x139..0x148 and 0x179..0x17E pair an odd capital with an even small.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
        return c;
    }
    if (c >= 0x180 && c <= 0x24F) {
        // Latin Extended-B: the regular pairs used by modern orthographies.
        if (c >= 0x1CD && c <= 0x1DC) return (c & 1) ? c : c - 1;
        if ((c >= 0x1DE && c <= 0x1EF) || (c >= 0x1F8 && c <= 0x21F) ||
            (c >= 0x222 && c <= 0x233) || (c >= 0x246 && c <= 0x24F)) {
            return (c & 1) ? c - 1 : c;
        }
        return c;
    }
    // 0x3C2 is the final sigma. It shares its capital with 0x3C3, while subtracting 0x20 would
    // give the unassigned 0x3A2.
    if (c >= 0x3B1 && c <= 0x3CB) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    switch (c) {
        case 0x3AC:
            return 0x386;
        case 0x3AD:
            return 0x388;
        case 0x3AE:
            return 0x389;
        case 0x3AF:
            return 0x38A;
        case 0x3CC:
            return 0x38C;
        case 0x3CD:
            return 0x38E;
        case 0x3CE:
            return 0x38F;
        default:
            break;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
        return (c & 1) ? c - 1 : c;
    }
    // In this block the capitals are odd, the reverse of the ranges above. 0x4CF lies apart from
    // its capital 0x4C0 and is handled on its own.
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
    if (c == 0x4CF) return 0x4C0;
    if (c >= 0x561 && c <= 0x586) return c - 0x30;
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return (c & 1) ? c - 1 : c;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

bool isCombiningMark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

bool isVariationSelector(char32_t c) {
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isEmojiTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t keycapMark = 0x20E3;

}  // namespace

std::string nameInitial(std::string_view name) {
    const std::string_view trimmed = trimText(name);
    const Utf8Char first = decodeUtf8(trimmed, 0);
    if (first.length == 0 || !first.valid) return "?";

    // The first user-perceived character: the base code point with the marks,
    // modifiers and joined parts that belong to it.
    std::string out;
    // Only the base is upper-cased; a separate accent is copied as it stands, so "e" with U+0301
    // becomes "E" with U+0301.
    appendUtf8(out, upperCase(first.code));
    std::size_t pos = first.length;
    bool joinNext = false;
    // A flag is a pair of regional indicators. The flag is open after the first and closes with
    // the second, so a third one starts a new character and is left out.
    bool flagOpen = isRegionalIndicator(first.code);
    while (pos < trimmed.size()) {
        const Utf8Char c = decodeUtf8(trimmed, pos);
        if (!c.valid) break;
        const bool belongs = joinNext || isCombiningMark(c.code) || isVariationSelector(c.code) ||
                             isSkinTone(c.code) || isEmojiTag(c.code) ||
                             c.code == zeroWidthJoiner || c.code == keycapMark ||
                             (flagOpen && isRegionalIndicator(c.code));
        if (!belongs) break;
        if (flagOpen && isRegionalIndicator(c.code)) flagOpen = false;
        // Whatever code point follows a joiner belongs to the character, which keeps joined emoji
        // such as families whole.
        joinNext = c.code == zeroWidthJoiner;
        out.append(trimmed.substr(pos, c.length));
        pos += c.length;
    }
    return out;
}

// Negating in unsigned arithmetic is defined even for the smallest long long, whose magnitude does
// not fit the signed type.
std::string ordinal(long long n) {
    // Work on the magnitude so that the suffix of a negative number reads like
    // that of its positive counterpart.
    const unsigned long long m =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const unsigned long long lastTwo = m % 100;
    const char* suffix = "th";
    // 11 to 13 keep "th" whatever their last digit: 111 has lastTwo 11 and stays "111th", while
    // 121 has 21 and becomes "121st".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (m % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return std::to_string(n) + suffix;
}

}  // namespace brightfold
