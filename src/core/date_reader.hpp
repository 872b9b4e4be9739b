// Reading many date texts in a row, for the computations that read a date of
// every record.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/document.hpp"

namespace brightfold {

namespace detail {

// The local midnights of the days of 1800 to 2399 already converted, one
// table per year (12 months of 31 slots; a slot not yet converted holds
// infinity) and null for a year with none yet. Kept per thread by the date
// conversions; a table once made stays at its address.
struct MidnightTables {
    static constexpr int kFirstYear = 1800;
    static constexpr int kYears = 600;
    using Year = std::array<TimeMs, 12 * 31>;
    std::array<Year*, kYears> years{};
};

}  // namespace detail

// Reads date texts exactly as parseDate does, with the time zone looked up
// once when the reader is made instead of once per text, and the days already
// converted read straight from the thread's table. For one computation over
// many records on the thread that made the reader; make a new reader for the
// next one.
class DateReader {
public:
    DateReader();

    std::optional<TimeMs> read(std::string_view text) const {
        const TimeMs t = time(text);
        if (std::isnan(t)) return std::nullopt;
        return t;
    }

    // The same as a time, NaN when the text does not read (a date that reads
    // is never NaN).
    TimeMs time(std::string_view text) const {
        if (const TimeMs* known = knownDay(text)) return *known;
        return timeOfAny(text);
    }

private:
    // The converted midnight of a "YYYY-MM-DD" text already in the table.
    // The text is checked and read eight characters at a time.
    const TimeMs* knownDay(std::string_view text) const {
        if (text.size() != 10) return nullptr;
        std::uint64_t w = 0;  // "YYYY-MM-": character i in byte i
        std::uint16_t d = 0;  // "DD"
        std::memcpy(&w, text.data(), 8);
        std::memcpy(&d, text.data() + 8, 2);
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap64(w);
            d = static_cast<std::uint16_t>(__builtin_bswap16(d));
        }
        // A byte c is a digit when c & 0xF0 and (c + 6) & 0xF0 are both 0x30;
        // a digit plus 6 does not carry into the next byte.
        constexpr std::uint64_t kDigits = 0x00FFFF00FFFFFFFF, kHigh = kDigits & 0xF0F0F0F0F0F0F0F0;
        constexpr std::uint64_t kZeros = kDigits & 0x3030303030303030, kSixes = kDigits & 0x0606060606060606;
        const std::uint32_t day = d + 0x0606u;
        const bool valid = ((w & ~kDigits) == 0x2D00002D00000000) & ((w & kHigh) == kZeros) &
                           (((w + kSixes) & kHigh) == kZeros) & ((d & 0xF0F0u) == 0x3030u) &
                           ((day & 0xF0F0u) == 0x3030u);
        if (!valid) return nullptr;
        // Digit values, then each byte plus ten times the one before it: byte 0
        // holds the century, byte 2 the year in it, byte 5 the month.
        const std::uint64_t v = (w & kDigits) - kZeros;
        const std::uint64_t pairs = v * 10 + (v >> 8);
        const auto year = static_cast<unsigned>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF)) -
                          static_cast<unsigned>(detail::MidnightTables::kFirstYear);
        const auto month = static_cast<unsigned>((pairs >> 40) & 0xFF) - 1;
        const unsigned dayOfMonth = (d & 0xFu) * 10 + ((d >> 8) & 0xFu) - 1;
        if ((year >= detail::MidnightTables::kYears) | (month >= 12) | (dayOfMonth >= 31)) return nullptr;
        const detail::MidnightTables::Year* table = tables_->years[year];
        if (table == nullptr) return nullptr;
        const TimeMs& slot = (*table)[month * 31 + dayOfMonth];
        return std::isfinite(slot) ? &slot : nullptr;
    }

    TimeMs timeOfAny(std::string_view text) const;

    const detail::MidnightTables* tables_;
};

}  // namespace brightfold
