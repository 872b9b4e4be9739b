// The five billing cadences of an income and how each converts to a monthly
// figure. A cadence text that is none of the five is kept as stored but counts
// as no recurring revenue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brightfold {

// The cadences in the order the income editor lists them.
inline constexpr std::array<std::string_view, 5> cadences = {"daily", "weekly", "monthly",
                                                             "quarterly", "yearly"};

// An average month, 365/12 days, in milliseconds. Converts time spans into months.
inline constexpr double averageMonthMs = 2628000000.0;

// True for one of the five known cadences.
bool isKnownCadence(std::string_view cadence);

namespace detail {

// Four characters as one number, the first in the low byte.
constexpr std::uint32_t fourChars(const char* s) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

struct CadenceEntry {
    std::size_t size;
    std::uint32_t head, tail;  // the first and the last four characters
    char fifth;
    double factor;
};

constexpr CadenceEntry cadenceEntry(std::string_view text, double factor) {
    return {text.size(), fourChars(text.data()), fourChars(text.data() + text.size() - 4), text[4],
            factor};
}

// The five cadences placed by (length + first character) % 8, which differs
// for each; the other places match no text. Factors computed as the
// fractions, never rounded.
inline constexpr std::array<CadenceEntry, 8> cadenceTable = {
    CadenceEntry{}, cadenceEntry("daily", 365.0 / 12.0), cadenceEntry("quarterly", 1.0 / 3.0),
    CadenceEntry{}, cadenceEntry("monthly", 1.0),        cadenceEntry("weekly", 52.0 / 12.0),
    CadenceEntry{}, cadenceEntry("yearly", 1.0 / 12.0)};

constexpr bool cadenceTableHoldsEveryCadence() {
    for (std::string_view c : cadences) {
        const CadenceEntry& e = cadenceTable[(c.size() + static_cast<unsigned char>(c[0])) % 8];
        if (e.size != c.size() || e.head != fourChars(c.data())) return false;
    }
    return true;
}
static_assert(cadenceTableHoldsEveryCadence());

}  // namespace detail

// Periods per month: daily 365/12, weekly 52/12, monthly 1, quarterly 1/3,
// yearly 1/12. An unknown cadence gives 0.
//
// The timeline reads a cadence of every income on every call, in no
// particular order, so this looks one up without branching on which it is:
// a text of 5 to 9 characters is wholly covered by its first four, its fifth
// and its last four.
inline double cadenceFactor(std::string_view cadence) {
    const std::size_t n = cadence.size();
    if (n < 5 || n > 9) return 0.0;
    const char* p = cadence.data();
    const detail::CadenceEntry& e =
        detail::cadenceTable[(n + static_cast<unsigned char>(p[0])) % 8];
    const std::uint64_t differs = (e.size ^ n) | (e.head ^ detail::fourChars(p)) |
                                  (e.tail ^ detail::fourChars(p + n - 4)) |
                                  static_cast<unsigned char>(e.fifth ^ p[4]);
    return differs == 0 ? e.factor : 0.0;
}

// "per day", "per week", "per month", "per quarter", "per year". An unknown
// cadence gives "per " followed by the cadence text ("per" alone when empty).
std::string cadenceLabel(std::string_view cadence);

}  // namespace brightfold
