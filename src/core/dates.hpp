// Calendar conversions in the local time zone of the process (the TZ
// environment variable, or the system zone).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/document.hpp"

namespace brightfold {

// A calendar day. month is 1..12.
struct LocalDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// Local time of an instant, broken down.
struct LocalDateTime {
    int year, month, day, hour, minute, second, millisecond;
    int weekday;  // 0 = Sunday
};

// "YYYY-MM-DD" (exactly) reads as local midnight of that day, out-of-range
// days rolling over as the calendar does; any other text is read as an ISO 8601
// date-time. Text that is neither gives nullopt.
std::optional<TimeMs> parseDate(std::string_view text);

// The local calendar day of an instant as "YYYY-MM-DD".
std::string localDateString(TimeMs t);

// ISO 8601 UTC with milliseconds and Z: 2025-03-05T12:34:56.789Z.
std::string timestampString(TimeMs t);

// Local midnight at the start of the given day (day may be out of range and
// rolls over; month may be out of range and rolls over into years).
TimeMs localMidnight(int year, int month, int day);
TimeMs localMidnight(const LocalDate& d);

// Local date/time parts of an instant.
LocalDateTime localParts(TimeMs t);
LocalDate localDate(TimeMs t);

// Days in a month of the proleptic Gregorian calendar (month 1..12).
int daysInMonth(int year, int month);

}  // namespace brightfold
