#include "core/text_encoding.hpp"

#include <array>

#include "core/format_utf8.hpp"

namespace brightfold {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the control
// characters of the same value, as web browsers read them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0) {
            appendUtf8(out, kWindows1252High[b - 0x80]);
        } else {
            appendUtf8(out, b);  // Latin-1 for the rest
        }
    }
    return out;
}

std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return littleEndian ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    std::size_t i = 0;
    const std::size_t whole = bytes.size() & ~std::size_t{1};
    while (i < whole) {
        const char32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i < whole) {
            const char32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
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
        if (b == 0) return true;
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') ++controls;
    }
    return controls * 100 > head.size();  // more than 1 %
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8: return "UTF-8";
        case TextEncoding::utf16le: return "UTF-16 LE";
        case TextEncoding::utf16be: return "UTF-16 BE";
        case TextEncoding::windows1252: return "Windows-1252";
    }
    return "UTF-8";
}

Result<DecodedText> decodeText(std::string bytes) {
    const std::string_view view = bytes;
    constexpr std::string_view notText =
        "This file isn't text. Export it from your bank or spreadsheet as CSV and try again.";
    DecodedText decoded;
    if (startsWith(view, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        if (!isValidUtf8(bytes)) bytes = sanitizeUtf8(bytes);
        decoded.text = std::move(bytes);
    } else if (startsWith(view, "\xFF\xFE")) {
        decoded = {fromUtf16(view.substr(2), true), TextEncoding::utf16le};
    } else if (startsWith(view, "\xFE\xFF")) {
        decoded = {fromUtf16(view.substr(2), false), TextEncoding::utf16be};
    } else if (looksBinary(view)) {
        // Checked on the bytes: UTF-16 without a mark lands here too, and
        // reading it one byte at a time would only give noise.
        return fail(std::string(notText));
    } else if (isValidUtf8(view)) {
        decoded.text = std::move(bytes);
    } else {
        decoded = {fromWindows1252(view), TextEncoding::windows1252};
    }
    if (looksBinary(decoded.text)) return fail(std::string(notText));
    return decoded;
}

}  // namespace brightfold
