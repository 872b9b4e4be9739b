// Any bytes as a date field, a stored date and free date text: the readers give
// a well-formed local date string or nothing, and never fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/csv.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

using namespace brightfold;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// YYYY-MM-DD (a longer year allowed) with month 1..12 and day 1..31.
bool wellFormed(const std::string& d) {
    if (d.size() < 10) return false;
    const std::size_t yearLength = d.size() - 6;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const bool dash = i == yearLength || i == yearLength + 3;
        if (dash ? d[i] != '-' : !isDigit(d[i])) return false;
    }
    const int month = std::stoi(d.substr(yearLength + 1, 2));
    const int day = std::stoi(d.substr(yearLength + 4, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto date = parseCsvDate(text)) {
        if (!wellFormed(*date)) __builtin_trap();
        // An imported date is stored and later read back as that local day.
        if (date->size() == 10 && !parseDate(*date)) __builtin_trap();
    }
    if (const auto written = parseWrittenDate(text)) {
        if (written->month < 1 || written->month > 12 || written->day < 1 || written->day > 31 ||
            written->hour > 23 || written->minute > 59 || written->second > 59) {
            __builtin_trap();
        }
    }

    // Stored dates: the engine's reader and the formatters built on it.
    (void)parseDate(text);
    (void)formatDate(text);
    (void)formatMonthYear(text);
    (void)formatRelativeTime(text, 1.7e12);
    return 0;
}
