// Date and time-span formatting in en-US conventions, in the local time zone.
#include <array>
#include <cmath>
#include <string>

#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

// Turns stored date text into short English dates and into rough ages such as "5m ago". The three
// date formatters differ only in the style they hand to one shared helper, which parses the text,
// converts it to a local calendar date and takes the month name from the table here. The age
// function parses the same way but works on the plain millisecond difference, so it needs no
// calendar.
std::string_view shortMonthName(int month) {
    static constexpr std::array<std::string_view, 12> names = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return {};
    return names[static_cast<std::size_t>(month - 1)];
}

namespace {

enum class DateStyle { monthYear, full, monthDay };

std::string formatDateText(std::string_view text, DateStyle style) {
    const std::optional<TimeMs> t = parseDate(text);
    // The finite test keeps NaN and infinity out of the calendar conversion.
    if (!t || !std::isfinite(*t)) return std::string(text);
    const LocalDate d = localDate(*t);
    std::string out(shortMonthName(d.month));
    switch (style) {
        case DateStyle::monthYear:
            out += ' ' + std::to_string(d.year);
            break;
        case DateStyle::full:
            out += ' ' + std::to_string(d.day) + ", " + std::to_string(d.year);
            break;
        case DateStyle::monthDay:
            out += ' ' + std::to_string(d.day);
            break;
    }
    return out;
}

}  // namespace

std::string formatMonthYear(std::string_view dateText) {
    return formatDateText(dateText, DateStyle::monthYear);
}

std::string formatDate(std::string_view dateText) {
    return formatDateText(dateText, DateStyle::full);
}

std::string formatMonthDay(std::string_view dateText) {
    return formatDateText(dateText, DateStyle::monthDay);
}

std::string formatRelativeTime(std::string_view timestamp, TimeMs now) {
    const std::optional<TimeMs> t = parseDate(timestamp);
    if (!t || !std::isfinite(*t) || !std::isfinite(now)) return "\u2014";
    // Floor drops partial units: 119 seconds count as 1 minute. A future timestamp gives a
    // negative count and so ends in the first branch below.
    const double minutes = std::floor((now - *t) / 60'000);
    if (minutes < 1) return "just now";
    if (minutes < 60) return numberText(minutes) + "m ago";
    // Hours come from whole minutes and days from whole hours: 1439 minutes read "23h ago", 1440
    // read "1d ago".
    const double hours = std::floor(minutes / 60);
    if (hours < 24) return numberText(hours) + "h ago";
    return numberText(std::floor(hours / 24)) + "d ago";
}

}  // namespace brightfold
