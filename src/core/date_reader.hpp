// Reading many date texts in a row, for the computations that read a date of
// every record.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "core/document.hpp"

namespace brightfold {

namespace detail {

// The local midnights of the days of 1800 to 2399 already converted, one
// table per year (12 months of 31 slots), kept per thread by the date
// conversions. A slot not yet converted holds +infinity (a midnight that
// cannot be converted holds NaN); a year with no day converted yet points at
// `none`, where every slot is unknown. A table once made stays at its address.
struct MidnightTables {
    static constexpr int kFirstYear = 1800;
    static constexpr int kYears = 600;
    static constexpr TimeMs kUnknown = std::numeric_limits<TimeMs>::infinity();
    using Year = std::array<TimeMs, 12 * 31>;
    static constexpr Year none = [] {
        Year year{};
        year.fill(kUnknown);
        return year;
    }();
    std::array<const Year*, kYears> years;

    MidnightTables() { years.fill(&none); }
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
        const TimeMs known = knownDay(text);
        return known != detail::MidnightTables::kUnknown ? known : timeOfAny(text);
    }

private:
    // The table's entry for a "YYYY-MM-DD" text: the midnight, NaN when it
    // cannot be converted, +infinity when not converted yet or not such a
    // text. The text is checked and read eight characters at a time.
    TimeMs knownDay(std::string_view text) const {
        constexpr TimeMs kUnknown = detail::MidnightTables::kUnknown;
        if (text.size() != 10) return kUnknown;
        std::uint64_t w = 0;  // "YYYY-MM-": character i in byte i
        std::uint16_t d = 0;  // "DD"
        std::memcpy(&w, text.data(), 8);
        std::memcpy(&d, text.data() + 8, 2);
        if constexpr (std::endian::native == std::endian::big) {
            w = __builtin_bswap64(w);
            d = static_cast<std::uint16_t>(__builtin_bswap16(d));
        }
        // Less '0' from the digits and '-' from the dashes, every byte of a
        // plain day is below 10 and the dashes' are 0. A byte below its base
        // borrows and shows its top bit; adding 0x76 (0x7F for a dash) to a
        // byte shows the top bit from 10 (1) on, and a byte that carries
        // shows its top bit already.
        const std::uint64_t x = w - 0x2D30302D30303030;
        const auto y = static_cast<std::uint16_t>(d - 0x3030);
        if ((((x | (x + 0x7F76767F76767676)) & 0x8080808080808080) |
             ((y | (y + 0x7676u)) & 0x8080u)) != 0) {
            return kUnknown;
        }
        // Each byte plus ten times the one before it: byte 0 holds the
        // century, byte 2 the year in it, byte 5 the month.
        const std::uint64_t pairs = x * 10 + (x >> 8);
        const auto year = static_cast<unsigned>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF)) -
                          static_cast<unsigned>(detail::MidnightTables::kFirstYear);
        const auto month = static_cast<unsigned>((pairs >> 40) & 0xFF) - 1;
        const unsigned day = (y & 0xFFu) * 10 + (y >> 8) - 1;
        if (year >= detail::MidnightTables::kYears || month >= 12 || day >= 31) return kUnknown;
        return (*tables_->years[year])[month * 31 + day];
    }

    TimeMs timeOfAny(std::string_view text) const;

    const detail::MidnightTables* tables_;
};

}  // namespace brightfold
