// Formatting of money, numbers, dates, time spans and the tray title.
// Everything follows English (United States) conventions whatever the
// system locale: comma thousands separators, a point as decimal separator,
// English month abbreviations. Dates are shown in the local time zone.
#pragma once

#include <string>
#include <string_view>

#include "core/document.hpp"

namespace brightfold {

// The en-US narrow symbol of an ISO 4217 code: "$" for USD, CAD and AUD, "€"
// for EUR, "£" for GBP, "¥" for JPY, "CHF", "kr" for SEK, and so on. Lower-case
// codes are read as upper case; a well-formed code without a symbol of its own
// gives the code itself; an empty or malformed code gives "$".
std::string currencySymbol(std::string_view code);

// The exact amount: two fraction digits when the fraction matters (more than
// 0.004), otherwise none, trailing zeros dropped, thousands grouped, halves
// rounded away from zero: $1,234, $1,234.5, $1,234.56, -$12.25, CHF 1,234.
// A non-finite amount gives "—".
std::string formatMoney(double amount, std::string_view code = "USD");

// The short amount for tight places: $999, $1.2k, $123k, $1.23m, -$1.5k,
// CHF12.3k. Sign, symbol, number and suffix with nothing between them, even
// after a letter symbol; no grouping. A non-finite amount gives "—".
std::string formatMoneyCompact(double amount, std::string_view code = "USD");

// A number in its shortest decimal text that reads back to the same value,
// without grouping or trailing zeros, as a JavaScript number prints: 49.5,
// 6000, 433.33, 1e+21, 1e-7, NaN, Infinity.
std::string numberText(double value);

// The tray title for the document's display mode at `now`.
std::string trayTitle(const DataDocument& doc, TimeMs now);
// The same, for the document's total MRR already computed.
std::string trayTitleAt(const DataDocument& doc, double mrr);

// A stored date (local date string or timestamp string) as "Mar 2025",
// "Mar 5, 2025" or "Mar 5", in the local time zone. Text that is not a date is
// returned unchanged.
std::string formatMonthYear(std::string_view dateText);
std::string formatDate(std::string_view dateText);
std::string formatMonthDay(std::string_view dateText);

// The time from a timestamp to now: "just now", "5m ago", "3h ago", "2d ago".
// A future timestamp reads "just now"; an unreadable one gives "—".
std::string formatRelativeTime(std::string_view timestamp, TimeMs now);

// The first character of the trimmed name, upper-cased, as UTF-8: a whole
// emoji (with its modifiers and joined parts) or a letter with its combining
// marks. "?" when the trimmed name is empty or does not start with valid UTF-8.
std::string nameInitial(std::string_view name);

// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 22nd, 101st, 111th.
std::string ordinal(long long n);

// The short English month name for month 1..12 ("Jan" .. "Dec"); "" outside.
std::string_view shortMonthName(int month);

// Removes leading and trailing white space as JavaScript's trim does: ASCII
// white space, no-break spaces, the Unicode space separators, line and
// paragraph separators and the byte-order mark.
std::string_view trimText(std::string_view text);

}  // namespace brightfold
