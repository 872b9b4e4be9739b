/*
 * Turns the rows of a bank file and a choice of columns into payments to import and rows to skip,
 * each skip with its reason. evaluateImport settles one day and month order for the whole date
 * column, then reads each row's date and after it the amount, so a row is reported with the first
 * thing that stops it. The candidates are last compared with the counts that paymentCounts takes
 * from the document, to mark those already there. No state is kept between calls. The tests for
 * title rows and for amounts also serve the guess of the columns.
 */
#include "core/csv_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "core/format.hpp"

namespace brightfold {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// An unset column (-1) and a row too short for the column both read as an empty field, so callers
// need no bounds checks of their own.
std::string_view fieldAt(CsvTable::Row row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.size()) return {};
    return row[static_cast<std::size_t>(column)];
}

// The field as the date reader sees it: trimmed, without quotes.
std::string dateText(std::string_view field) {
    std::string out;
    for (char c : trimText(field))
        if (c != '"' && c != '\'') out += c;
    return out;
}

// The two numbers stay in the order written. Which one is the day is for detectDateOrder and
// readDate to settle.
struct NumericDate {
    int first = 0;
    int second = 0;
    int year = 0;
    bool dots = false;
};

// One or two digits, "/" or ".", one or two digits, "/" or ".", two to four
// digits: the whole text.
std::optional<NumericDate> numericDate(std::string_view s) {
    std::size_t pos = 0;
    // Takes as many digits as it may and moves pos past them; fewer than the minimum fails the
    // whole date.
    const auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
        const std::size_t start = pos;
        int value = 0;
        while (pos < s.size() && pos - start < maxDigits && isDigit(s[pos]))
            value = value * 10 + (s[pos++] - '0');
        if (pos - start < minDigits) return std::nullopt;
        return value;
    };
    NumericDate d;
    const auto separator = [&] {
        if (pos >= s.size() || (s[pos] != '/' && s[pos] != '.')) return false;
        // One dot is enough, so a date that mixes a dot and a slash counts as dotted.
        d.dots = d.dots || s[pos] == '.';
        ++pos;
        return true;
    };
    const auto first = number(1, 2);
    if (!first || !separator()) return std::nullopt;
    const auto second = number(1, 2);
    if (!second || !separator()) return std::nullopt;
    const auto year = number(2, 4);
    // Anything after the year refuses the text, so a date followed by a time does not get through
    // here.
    if (!year || pos != s.size()) return std::nullopt;
    d.first = *first;
    d.second = *second;
    // Years below 100 are put in this century: 25 becomes 2025 and 99 becomes 2099.
    d.year = *year < 100 ? 2000 + *year : *year;
    return d;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table. Both callers test it first in the same
// condition.
int monthLength(int year, int month) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

std::string dateString(int year, int month, int day) {
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d", year, month, day);
    return buf.data();
}

// A local date string that names a real day ("2025-02-31" does not).
bool isRealDay(std::string_view date) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(std::string(date).c_str(), "%d-%d-%d", &year, &month, &day) != 3) return false;
    return month >= 1 && month <= 12 && day >= 1 && day <= monthLength(year, month);
}

// The failure means something only while date is empty; after a good read it just keeps its
// initial value.
struct DateRead {
    std::optional<std::string> date;
    SkipReason failure = SkipReason::notADate;
};

// With a known order, a numeric date is read that way or refused. With any other order or shape,
// parseCsvDate does the reading.
DateRead readDate(std::string_view field, DateOrder order) {
    const std::string text = dateText(field);
    if (text.empty()) return {std::nullopt, SkipReason::noDate};
    if (order != DateOrder::perRow) {
        if (const auto d = numericDate(text)) {
            const bool dayFirst = order == DateOrder::dayFirst;
            const int month = dayFirst ? d->second : d->first;
            const int day = dayFirst ? d->first : d->second;
            // Returning here keeps a bad date from being read the other way round: in a day first
            // file, "03/13/2025" has month 13 and is reported, not taken as 13 March.
            if (month < 1 || month > 12 || day < 1 || day > monthLength(d->year, month))
                return {std::nullopt, SkipReason::impossibleDate};
            return {dateString(d->year, month, day)};
        }
    }
    std::optional<std::string> date = parseCsvDate(text);
    if (date && isRealDay(*date)) return {std::move(date)};
    // Digits in a date's shape that name no day are an impossible date;
    // anything else is no date at all.
    const bool shaped = numericDate(text).has_value() ||
                        (text.size() >= 5 && std::all_of(text.begin(), text.begin() + 4, isDigit) &&
                         text[4] == '-');
    // "2025-02-31" has four digits and a dash, so it is called impossible; a word such as
    // "pending" is called no date.
    return {std::nullopt, shaped || date ? SkipReason::impossibleDate : SkipReason::notADate};
}

}  // namespace

// Counts the leading rows that are much emptier than the file's usual row. The usual number of
// filled fields is the commonest among the first 30 rows.
std::size_t countTitleRows(const CsvTable& rows) {
    const auto filled = [](CsvTable::Row row) {
        return static_cast<std::size_t>(std::count_if(
            row.begin(), row.end(), [](std::string_view f) { return !trimText(f).empty(); }));
    };
    const std::size_t sample = std::min<std::size_t>(rows.size(), 30);
    std::map<std::size_t, std::size_t> counts;
    for (std::size_t r = 0; r < sample; ++r) ++counts[filled(rows[r])];
    std::size_t common = 0, seen = 0;
    // The map runs from low counts to high, which is why >= ends on the fuller of two equally
    // common ones.
    for (const auto& [n, rowsWithIt] : counts) {
        if (rowsWithIt >= seen)
            common = n, seen = rowsWithIt;  // the fuller of equally common counts
    }
    const auto isTitle = [&](CsvTable::Row row) {
        const std::size_t n = filled(row);
        // When 6 filled fields are usual, a row with 3 is a title and one with 4 is not. When 3
        // are usual, a row with 2 still passes by the second test. Blank rows count as titles as
        // well.
        return n < common && (n * 2 <= common || n <= 2);
    };
    std::size_t titles = 0;
    while (titles < std::min<std::size_t>(sample, 10) && isTitle(rows[titles])) ++titles;
    return titles;
}

// Looks at every row, not a sample, since a single number above 12 may come late and settles the
// whole column.
DateOrder detectDateOrder(const CsvTable& rows, std::size_t firstRow, int column) {
    bool dayFirst = false, monthFirst = false, dots = false;
    for (std::size_t r = firstRow; r < rows.size(); ++r) {
        const std::string_view field = trimText(fieldAt(rows[r], column));
        if (field.empty() || !isDigit(field.front())) continue;
        const auto d = numericDate(dateText(field));
        if (!d) continue;
        // The other number must be able to be a month. "13/02/2025" speaks for day first, while
        // "13/14/2025" says nothing either way.
        dayFirst = dayFirst || (d->first > 12 && d->second <= 12);
        monthFirst = monthFirst || (d->second > 12 && d->first <= 12);
        dots = dots || d->dots;
    }
    // The column holds proof of both orders, so readDate leaves each row to parseCsvDate.
    if (dayFirst && monthFirst) return DateOrder::perRow;
    if (dayFirst) return DateOrder::dayFirst;
    if (monthFirst) return DateOrder::monthFirst;
    // No number gives it away: dotted dates are written day first wherever
    // they are used; slashes keep the US reading.
    return dots ? DateOrder::dayFirst : DateOrder::monthFirst;
}

bool amountHasLetters(std::string_view field) {
    std::string_view s = trimText(field);
    // A currency code of three capitals may lead or follow the number.
    const auto codeAt = [&](std::size_t pos) {
        return pos + 3 <= s.size() && isUpper(s[pos]) && isUpper(s[pos + 1]) && isUpper(s[pos + 2]);
    };
    // The code must stand apart from further letters: "EUR 12.50" loses it, but "CREDIT" keeps its
    // first three capitals and so still has letters.
    if (codeAt(0) && (s.size() == 3 || !isAsciiLetter(s[3]))) s.remove_prefix(3);
    // The size is tested before codeAt because s may be shorter than three by now, and the
    // unsigned s.size() - 3 would wrap.
    if (s.size() >= 3 && codeAt(s.size() - 3) && (s.size() == 3 || !isAsciiLetter(s[s.size() - 4])))
        s.remove_suffix(3);
    return std::any_of(s.begin(), s.end(), isAsciiLetter);
}

// Saved payments and file rows both go through this one function, so equal payments get equal
// keys. The separator character keeps the end of one part from running into the next.
std::string paymentKey(std::string_view date, double amount, std::string_view note) {
    std::string key;
    key.reserve(date.size() + note.size() + 24);
    key.append(date);
    key += '\x1f';
    key += numberText(amount);
    key += '\x1f';
    key.append(trimText(note));
    return key;
}

// Counts and does not just collect the keys, so two equal payments on one day are known as two.
PaymentCounts paymentCounts(const DataDocument& doc) {
    PaymentCounts counts;
    counts.reserve(doc.payments.size());
    for (const Payment& p : doc.payments) ++counts[paymentKey(p.date, p.amount, p.note)];
    return counts;
}

// Marks a candidate while the file has shown fewer of its kind than are saved. With 2 saved and 3
// in the file, the first two are duplicates and the third is new. Every candidate's flag is
// written, so earlier marks do not linger.
std::size_t markImportedBefore(std::vector<ImportCandidate>& candidates,
                               const PaymentCounts& existing) {
    std::size_t marked = 0;
    if (existing.empty()) {
        for (ImportCandidate& c : candidates) c.duplicate = false;
        return 0;
    }
    PaymentCounts shown;  // how many of each the file has shown so far
    for (ImportCandidate& c : candidates) {
        std::string key = paymentKey(c.date, c.amount, c.note);
        const auto saved = existing.find(key);
        if (saved == existing.end()) {
            c.duplicate = false;
            continue;
        }
        // The key is moved from here on, so the lookup in existing has to come before this line.
        std::size_t& before = shown[std::move(key)];
        c.duplicate = before < saved->second;
        ++before;
        marked += c.duplicate;
    }
    return marked;
}

bool isImportAmount(std::string_view field) {
    const std::string_view text = trimText(field);
    if (text.empty() || amountHasLetters(text)) return false;
    // Times, fractions, dates and identifiers with marks of their own.
    if (text.find_first_of(":/#%=_@") != std::string_view::npos) return false;
    // Refuses a lone sign or dash, which has none of the characters refused above.
    if (!std::any_of(text.begin(), text.end(), isDigit)) return false;
    // A date written with dots has none of the marks refused above, so keeping it out is left to
    // the date test here.
    return std::isfinite(parseCsvAmount(text)) && !parseCsvDate(text);
}

std::string_view amountsModeLabel(AmountsMode mode) {
    switch (mode) {
        case AmountsMode::positiveIn:
            return "positiveIn";
        case AmountsMode::negativeIn:
            return "negativeIn";
        case AmountsMode::inColumn:
            return "inColumn";
        case AmountsMode::indicator:
            return "indicator";
    }
    return "positiveIn";
}

// Compares against amountsModeLabel, so the two directions cannot drift apart. A new mode must be
// added to this list too, or its label will not read back.
std::optional<AmountsMode> amountsModeFromLabel(std::string_view label) {
    for (AmountsMode m : {AmountsMode::positiveIn, AmountsMode::negativeIn, AmountsMode::inColumn,
                          AmountsMode::indicator})
        if (amountsModeLabel(m) == label) return m;
    return std::nullopt;
}

// The indicator mode needs its column and a mark that is not blank. A missing money out column
// does not make inColumn incomplete, because it then just reads as empty.
bool columnsComplete(const ImportColumns& columns) {
    if (columns.date < 0 || columns.amount < 0) return false;
    if (columns.amounts == AmountsMode::indicator)
        return columns.indicator >= 0 && !trimText(columns.inMark).empty();
    return true;
}

namespace {

// Ignores case for ASCII letters alone; other bytes must be equal. The sizes are compared first so
// that std::equal cannot run past the end of b.
bool sameMark(std::string_view a, std::string_view b) {
    a = trimText(a);
    b = trimText(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

struct AmountRead {
    double amount = 0;  // money in, positive
    std::optional<SkipReason> skip;
    // A view into the row's text, good only while the table lives, which is why evaluateImport
    // copies it into the skip.
    std::string_view field;  // the field a skip names
};

// The amount field read strictly: a reason for an empty field, letters or no
// number; else the signed value.
AmountRead readSigned(std::string_view field) {
    const std::string_view text = trimText(field);
    const double amount = parseCsvAmount(field);
    if (text.empty()) return {0, SkipReason::noAmount, text};
    // Comes before the test of the number, so letters are reported even where parseCsvAmount made
    // a number of the field.
    if (amountHasLetters(text)) return {0, SkipReason::lettersInAmount, text};
    if (!std::isfinite(amount)) return {0, SkipReason::notAnAmount, text};
    return {amount, std::nullopt, text};
}

// The money in of one row, as the mode reads it.
AmountRead readMoneyIn(CsvTable::Row row, const ImportColumns& columns) {
    AmountRead read = readSigned(fieldAt(row, columns.amount));
    switch (columns.amounts) {
        case AmountsMode::positiveIn:
            break;
        case AmountsMode::negativeIn:
            // In this mode -50 is 50 of money in and 20 is money out. The test has to look at the
            // sign before the next line turns it.
            if (!read.skip && read.amount > 0) read.skip = SkipReason::moneyOut;
            read.amount = -read.amount;
            break;
        case AmountsMode::inColumn:
            // An empty or zero money in field is normal on a row of money out, so the other column
            // is asked first. If that is empty or zero too, the row keeps its own reason: no
            // amount, or for a zero the check after the switch.
            if (read.skip == SkipReason::noAmount || (!read.skip && read.amount == 0)) {
                // Nothing came in on this row: money out when the other column says so.
                const std::string_view out = trimText(fieldAt(row, columns.moneyOut));
                const double outAmount = parseCsvAmount(out);
                if (!out.empty() && std::isfinite(outAmount) && outAmount != 0)
                    return {0, SkipReason::moneyOut, out};
            }
            break;
        case AmountsMode::indicator: {
            const std::string_view mark = trimText(fieldAt(row, columns.indicator));
            // A fault in the amount itself is reported ahead of a missing or different mark.
            if (read.skip) break;
            if (mark.empty()) return {0, SkipReason::noMark, {}};
            // Any mark other than the chosen one counts as money out; there is no list of accepted
            // marks.
            if (!sameMark(mark, columns.inMark)) read.skip = SkipReason::moneyOut;
            break;
        }
    }
    // The last gate for every mode: without a skip the amount is above zero. Here -12.50 in
    // positiveIn is refused, and so is a negative amount that carries the money in mark.
    if (!read.skip && read.amount <= 0) read.skip = SkipReason::notPositive;
    return read;
}

}  // namespace

// Expects the header, if there is one, in row 0, so title rows must be taken off first. The row
// numbers it gives out count from the start of these rows, header included.
ImportEvaluation evaluateImport(const CsvTable& rows, const ImportColumns& columns,
                                const PaymentCounts& existing) {
    ImportEvaluation out;
    const std::size_t first = columns.hasHeader ? 1 : 0;
    if (rows.size() <= first) return out;
    // Settled before the loop because one row often cannot tell: "03/04/2025" becomes 3 April if a
    // later row says "13/04/2025".
    const DateOrder order =
        columns.date >= 0 ? detectDateOrder(rows, first, columns.date) : DateOrder::monthFirst;
    // With incomplete columns no row becomes a candidate. Those with a good date are skipped for
    // having no amount, the others for their date.
    const bool complete = columnsComplete(columns);
    out.candidates.reserve(rows.size() - first);
    for (std::size_t r = first; r < rows.size(); ++r) {
        const CsvTable::Row row = rows[r];
        const std::string_view dateField = fieldAt(row, columns.date);
        DateRead date = readDate(dateField, order);
        if (!date.date) {
            out.skipped.push_back({r, date.failure, std::string(trimText(dateField))});
            continue;
        }
        const AmountRead amount =
            complete ? readMoneyIn(row, columns) : AmountRead{0, SkipReason::noAmount, {}};
        if (amount.skip) {
            out.skipped.push_back({r, *amount.skip, std::string(amount.field)});
            continue;
        }
        out.candidates.push_back({r, std::move(*date.date), amount.amount,
                                  std::string(trimText(fieldAt(row, columns.note))), false});
    }
    // Runs over the candidates in file order, so skipped rows do not use up any of the saved
    // counts.
    out.duplicates = markImportedBefore(out.candidates, existing);
    return out;
}

std::string skipReasonText(const ImportSkip& skip) {
    const auto quoted = [&](std::string_view what) {
        std::string field = skip.field;
        if (field.size() > 40) {
            // The limit is in bytes. If byte 40 continues a character that began at byte 39, the
            // cut moves back to 39 and that character is dropped whole.
            std::size_t cut = 40;  // not inside a UTF-8 sequence
            while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) --cut;
            field = field.substr(0, cut) + "\u2026";
        }
        return std::string(what) + " \u201C" + field + "\u201D";
    };
    switch (skip.reason) {
        case SkipReason::noDate:
            return "No date";
        case SkipReason::notADate:
            return quoted("Not a date:");
        case SkipReason::impossibleDate:
            return quoted("Impossible date");
        case SkipReason::noAmount:
            return "No amount";
        case SkipReason::lettersInAmount:
            return quoted("Letters in the amount");
        case SkipReason::notAnAmount:
            return quoted("Not an amount:");
        case SkipReason::notPositive:
            return quoted("Refund or zero amount");
        case SkipReason::moneyOut:
            return skip.field.empty() ? "Money out" : quoted("Money out");
        case SkipReason::noMark:
            return "No money in or out mark";
    }
    return "Skipped";
}

}  // namespace brightfold
