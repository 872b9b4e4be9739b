/*
 * Reads what people type into editor fields: plain decimals, money amounts and calendar dates.
 * Each reader takes the whole text or refuses it, so a number followed by stray characters is not
 * half accepted.
 */
#include "app/kit/editor_fields.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/csv.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

std::optional<double> readDecimal(std::string_view text) {
    const std::string s(trimText(text));
    if (s.empty()) return std::nullopt;
    // Only the characters of a plain decimal or exponent form: strtod alone
    // would also accept "inf", "nan" and hexadecimal numbers.
    for (char c : s) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // "1e" passes the character check but strtod stops after the 1, so it is refused; "1e999"
    // overflows to infinity and is refused too.
    if (end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> readAmount(std::string_view text) {
    std::string_view s = trimText(text);
    // One sign is set aside and put back at the end; a second one, as in "--5", fails the scan
    // below.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    bool digit = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digit = true;
        else if (c != '.' && c != ',')
            return std::nullopt;
    }
    // Refuses blank text and a lone "."; the front() and back() calls below rely on at least one
    // digit.
    if (!digit) return std::nullopt;
    // A lone point is the decimal mark, however many digits follow (the form
    // the editors themselves fill in: "1234.567"); with commas or several
    // points the CSV rules decide.
    double magnitude = 0;
    if (s.find(',') == std::string_view::npos && std::count(s.begin(), s.end(), '.') <= 1) {
        std::string plain(s);
        // Fills out the short forms: ".5" becomes "0.5" and "5." becomes "5".
        if (plain.front() == '.') plain.insert(plain.begin(), '0');
        if (plain.back() == '.') plain.pop_back();
        const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude,
                                         std::chars_format::fixed);
        if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
    } else {
        magnitude = parseCsvAmount(s);
    }
    // The limit is tested without the sign, so it holds for negative amounts as well.
    if (!std::isfinite(magnitude) || magnitude >= 1e12) return std::nullopt;
    return trimText(text).front() == '-' ? -magnitude : magnitude;
}

bool isLocalDateString(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    const int year = std::atoi(std::string(text.substr(0, 4)).c_str());
    const int month = std::atoi(std::string(text.substr(5, 2)).c_str());
    const int day = std::atoi(std::string(text.substr(8, 2)).c_str());
    // The month is checked before daysInMonth is called, so "2025-13-01" fails without asking for
    // the length of month 13.
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

}  // namespace brightfold
