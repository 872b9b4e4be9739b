// CSV writing and reading, amount and date reading, and the column guess.
#include "core/csv.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/cadence.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/format_utf8.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

// Covers ASCII digits only and does not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(std::string_view field) {
    // Most fields start with a visible ASCII character: decide those at once.
    if (!field.empty()) {
        // Read as unsigned so that bytes from 0x80 up do not turn negative. They fail the test
        // below and go to trimText, as do spaces and control characters.
        const auto first = static_cast<unsigned char>(field.front());
        if (first > 0x20 && first < 0x7F) return false;
    }
    return trimText(field).empty();
}

// JavaScript's Math.round: the nearest integer, halves towards +infinity.
double roundHalfUpNumber(double x) {
    // Compares the fraction instead of taking floor(x + 0.5), where the addition itself can round
    // up: 0.49999999999999994 would become 1. For -2.5 the floor is -3 and the fraction 0.5, so
    // the result is -2.
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

}  // namespace

// ---- Writing -------------------------------------------------------------

std::string csvField(std::string_view value) {
    // A carriage return is quoted too: unquoted, any reader (this one included)
    // would take it for the end of the row.
    if (value.find_first_of("\",\n\r") == std::string_view::npos) return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    for (char c : value) {
        // A quote inside the value is doubled: say "hi" becomes "say ""hi""". The reserved size
        // covers the outer quotes only, so the text may still grow.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Every row ends with a newline, the last one included, and the header is written even when there
// are no rows.
std::string toCsv(const CsvRow& header, const std::vector<CsvRow>& rows) {
    std::string out;
    const auto appendRow = [&out](const CsvRow& row) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += ',';
            out += csvField(row[i]);
        }
        out += '\n';
    };
    appendRow(header);
    for (const CsvRow& row : rows) appendRow(row);
    return out;
}

std::string paymentsCsv(const DataDocument& doc) {
    // The first income with each id, as findIncome would find it.
    std::unordered_map<std::string_view, const Income*> incomesById;
    // The keys are views of the ids inside `doc`, which stays unchanged while the map is in use.
    // emplace leaves an existing key alone, which is what makes the first income win.
    for (const Income& income : doc.incomes) incomesById.emplace(income.id, &income);
    std::vector<const Payment*> sorted;
    sorted.reserve(doc.payments.size());
    for (const Payment& p : doc.payments) sorted.push_back(&p);
    // Dates are compared as text, which is chronological for YYYY-MM-DD. The stable sort keeps
    // payments of one day in document order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Payment* a, const Payment* b) { return a->date < b->date; });
    std::vector<CsvRow> rows;
    rows.reserve(sorted.size());
    for (const Payment* p : sorted) {
        std::string source;
        // A payment with no income id, or with one that matches no income, is still exported, with
        // an empty source.
        if (p->incomeId) {
            const auto it = incomesById.find(*p->incomeId);
            if (it != incomesById.end()) source = it->second->name;
        }
        rows.push_back({p->date, numberText(p->amount), std::move(source), p->note});
    }
    return toCsv({"Date", "Amount", "Source", "Note"}, rows);
}

std::string incomesCsv(const DataDocument& doc, TimeMs now) {
    std::vector<CsvRow> rows;
    rows.reserve(doc.incomes.size());
    for (const Income& income : doc.incomes) {
        // Rounded to two decimals: 33.333 becomes 3333.3, then 3333, then 33.33.
        const double mrr = roundHalfUpNumber(incomeMrr(income, now) * 100) / 100;
        // Paused is tested first, so a paused income that has also ended is listed as Paused.
        const char* status = !income.active ? "Paused" : isEnded(income, now) ? "Ended" : "Active";
        // The fallback takes the first ten characters of `createdAt`, the length of a YYYY-MM-DD
        // date. A shorter text is taken whole, as substr from position 0 does not throw.
        std::string since = income.since ? *income.since : income.createdAt.substr(0, 10);
        rows.push_back({income.name, numberText(income.amount), cadenceLabel(income.cadence),
                        numberText(mrr), status, std::move(since), income.until.value_or("")});
    }
    return toCsv({"Name", "Amount", "Billing", "MRR", "Status", "Since", "Ended"}, rows);
}

// ---- Reading -------------------------------------------------------------

double parseCsvAmount(std::string_view text) {
    // NaN is the answer for text without a digit, so callers test with isfinite before using the
    // value.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    std::string kept;
    for (char c : trimText(text)) {
        // Currency signs, letters and inner spaces drop out here, so the sign test below sees
        // "-$5" and "$-5" alike as "-5".
        if (isDigit(c) || c == '.' || c == ',' || c == '(' || c == ')' || c == '-') kept += c;
    }
    if (kept.empty()) return notANumber;
    // Accounting style counts as negative too: "(12.50)" gives -12.5.
    const bool negative = (kept.front() == '(' && kept.back() == ')') || kept.front() == '-';

    std::string number;
    number.reserve(kept.size());
    for (char c : kept) {
        if (c != '(' && c != ')' && c != '-') number += c;
    }
    // The last separator is the decimal point when at most two digits follow.
    const std::size_t last = number.find_last_of(".,");
    // "1.234,56" has two digits after its last separator, so the comma is the decimal point and
    // the result is 1234.56. "1,234" has three, so its comma only groups thousands and the result
    // is 1234.
    const bool decimalPoint = last != std::string::npos && number.size() - last - 1 <= 2;
    std::string digits;
    digits.reserve(number.size() + 1);
    for (std::size_t k = 0; k < number.size(); ++k) {
        if (number[k] == '.' || number[k] == ',') {
            if (decimalPoint && k == last) digits += '.';
        } else {
            digits += number[k];
        }
    }
    // What is left is digits with at most one point; read it as parseFloat would.
    if (digits.empty() || digits == ".") return notANumber;
    // The check above guarantees at least one digit, so the text is not empty after pop_back and
    // front() is valid.
    if (digits.back() == '.') digits.pop_back();
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    double value = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::fixed);
    // from_chars leaves `value` untouched when the number does not fit, so the result is chosen
    // here. A nonzero digit before the point means too large and gives infinity; otherwise the
    // number is too close to zero and gives 0. Without a point, the whole text counts as the
    // integer part.
    if (res.ec == std::errc::result_out_of_range) {
        const std::size_t point = std::min(digits.find('.'), digits.size());
        const bool large = digits.find_first_not_of('0') < point;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (res.ec != std::errc()) {
        return notANumber;
    }
    return negative ? -value : value;
}

namespace {

bool isLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table unchecked; generalDate tests it before calling.
int monthLength(long long year, int month) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
long long daysFromCivil(long long y, int m, int d) {
    // January and February count as months of the year before, so that a leap day falls at the end
    // of the counted year.
    y -= m <= 2;
    // Shifts negative years so that the division rounds down: -1 belongs to era -1, where plain
    // division would give 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March. April is month 1 in this count and gives (153 + 2) / 5 = 31, the length
    // of March.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and the last term moves day 0 to 1970-01-01. That date has
    // era 4 and day 135080 within it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Reads 1..maxDigits ASCII digits at `pos`; advances `pos`.
std::optional<int> readNumber(std::string_view s, std::size_t& pos, std::size_t minDigits,
                              std::size_t maxDigits) {
    std::size_t end = pos;
    while (end < s.size() && end - pos < maxDigits && isDigit(s[end])) ++end;
    // Too few digits leave `pos` where it was. Digits beyond `maxDigits` stay unread, so the
    // caller's separator test then meets a digit and fails.
    if (end - pos < minDigits) return std::nullopt;
    // Callers ask for at most four digits, so the int cannot overflow.
    int value = 0;
    for (std::size_t k = pos; k < end; ++k) value = value * 10 + (s[k] - '0');
    pos = end;
    return value;
}

// A date as read, before its ranges are checked; parseCsvDate does that for every reader.
struct Ymd {
    long long year;
    int month;
    int day;
};

// YYYY-M-D at the start of the text; anything may follow.
std::optional<Ymd> leadingIsoDate(std::string_view s) {
    // "2024-3-5T23:00Z" gives 5 March as written, because the time and zone after the day are not
    // looked at.
    std::size_t pos = 0;
    const auto year = readNumber(s, pos, 4, 4);
    if (!year || pos >= s.size() || s[pos] != '-') return std::nullopt;
    ++pos;
    const auto month = readNumber(s, pos, 1, 2);
    if (!month || pos >= s.size() || s[pos] != '-') return std::nullopt;
    ++pos;
    const auto day = readNumber(s, pos, 1, 2);
    if (!day) return std::nullopt;
    return Ymd{*year, *month, *day};
}

// The whole text is D/M/Y or M/D/Y with "/" or "." and a 2- to 4-digit year.
std::optional<Ymd> slashedDate(std::string_view s) {
    std::size_t pos = 0;
    const auto first = readNumber(s, pos, 1, 2);
    if (!first || pos >= s.size() || (s[pos] != '/' && s[pos] != '.')) return std::nullopt;
    ++pos;
    const auto second = readNumber(s, pos, 1, 2);
    if (!second || pos >= s.size() || (s[pos] != '/' && s[pos] != '.')) return std::nullopt;
    ++pos;
    const auto year = readNumber(s, pos, 2, 4);
    // Text after the year makes this reader give up, which leaves a date followed by a time to
    // generalDate.
    if (!year || pos != s.size()) return std::nullopt;
    int month = *first;
    int day = *second;
    // Month first unless that is impossible: 3/4/2024 is 4 March, while 25/12/2024 swaps to 25
    // December. 13/13/2024 stays as it is and fails the month check in parseCsvDate.
    if (month > 12 && day <= 12) std::swap(month, day);
    // A year below 100 is placed in the 2000s, so 24 becomes 2024 and 99 becomes 2099.
    return Ymd{*year < 100 ? 2000 + *year : *year, month, day};
}

std::optional<Ymd> generalDate(std::string_view s) {
    const std::optional<WrittenDateTime> w = parseWrittenDate(s);
    if (!w) return std::nullopt;
    // The offset is subtracted to reach UTC: 00:30 at +02:00 is 22:30 UTC on the day before, and
    // localDate then picks the day in the local zone.
    if (w->offsetMinutes) {
        // A date-time with a zone names an instant: take its local day.
        const double ms =
            static_cast<double>(daysFromCivil(w->year, w->month, w->day)) * 86'400'000.0 +
            ((w->hour * 60.0 + w->minute) * 60.0 + w->second) * 1000.0 + w->millisecond -
            *w->offsetMinutes * 60'000.0;
        const LocalDate local = localDate(ms);
        return Ymd{local.year, local.month, local.day};
    }
    // A local date and time: the day as written, a day past the month's end
    // rolling over into the next month.
    Ymd d{w->year, w->month, w->day};
    // 31 February 2023 becomes 31 - 28 = 3 March. The month is tested first because monthLength
    // needs a valid one.
    if (d.month >= 1 && d.month <= 12 && d.day > monthLength(d.year, d.month)) {
        d.day -= monthLength(d.year, d.month);
        if (++d.month > 12) d.month = 1, ++d.year;
    }
    return d;
}

}  // namespace

std::optional<std::string> parseCsvDate(std::string_view text) {
    std::string s;
    // Quotes are dropped wherever they stand, so a date with a leading apostrophe still reads.
    for (char c : trimText(text)) {
        if (c != '"' && c != '\'') s += c;
    }
    if (s.empty()) return std::nullopt;

    // The strict forms go first and generalDate sees only what they refuse, so the month-first
    // rule for slashed dates is settled here.
    std::optional<Ymd> date = leadingIsoDate(s);
    if (!date) date = slashedDate(s);
    if (!date) date = generalDate(s);
    // The readers do not check ranges themselves, so this covers all three. The year limit also
    // keeps the text well within the buffer below.
    if (!date || date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 ||
        date->year < 0 || date->year > 99999) {
        return std::nullopt;
    }
    // Years are written with at least four digits so that the result is always
    // a well-formed local date string.
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%04lld-%02d-%02d", date->year, date->month, date->day);
    return std::string(buf.data());
}

// ---- Column guess ------------------------------------------------------------

namespace {

// The characters of \w in a regular expression, used for the \b tests below. The underscore
// counts, so "paid_date" has no word start before "date".
bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Finds a fragment anywhere in the text, even inside a longer word; the patterns with \b therefore
// have loops of their own.
bool containsAny(std::string_view s, std::initializer_list<std::string_view> fragments) {
    return std::any_of(fragments.begin(), fragments.end(),
                       [s](std::string_view f) { return s.find(f) != std::string_view::npos; });
}

// "\bdate|created|paid.?(at|on)|received"
bool isDateHeader(std::string_view s) {
    // "due date" matches and "update" does not. The search goes on after a miss because a later
    // "date" may start a word.
    for (std::size_t p = s.find("date"); p != std::string_view::npos; p = s.find("date", p + 1)) {
        if (p == 0 || !isWordChar(s[p - 1])) return true;
    }
    if (containsAny(s, {"created", "received"})) return true;
    // substr throws when it starts past the end. `p + 4` is at most the size, where it gives an
    // empty text that matches neither word.
    const auto atOrOn = [&](std::size_t q) {
        const std::string_view two = s.substr(q, 2);
        return two == "at" || two == "on";
    };
    for (std::size_t p = s.find("paid"); p != std::string_view::npos; p = s.find("paid", p + 1)) {
        const std::size_t after = p + 4;
        if (atOrOn(after)) return true;
        // One character of any kind but a line break may stand between.
        const Utf8Char c = decodeUtf8(s, after);
        // Accepts "paid_at" and "paid on", where the character between is skipped by its whole
        // UTF-8 length.
        if (c.length > 0 && c.code != '\n' && c.code != '\r' && c.code != 0x2028 &&
            c.code != 0x2029 && atOrOn(after + c.length)) {
            return true;
        }
    }
    return false;
}

// "amount|total|gross|net|price|sum|value"
bool isAmountHeader(std::string_view s) {
    return containsAny(s, {"amount", "total", "gross", "net", "price", "sum", "value"});
}

// "desc|note|memo|detail|item|for\b"
bool isNoteHeader(std::string_view s) {
    if (containsAny(s, {"desc", "note", "memo", "detail", "item"})) return true;
    // "paid for" matches and "format" does not. The end-of-text test comes first so that the index
    // after it stays in range.
    for (std::size_t p = s.find("for"); p != std::string_view::npos; p = s.find("for", p + 1)) {
        if (p + 3 == s.size() || !isWordChar(s[p + 3])) return true;
    }
    return false;
}

// Only ASCII letters are lowered; other bytes stay as they are. The header tests rely on this, as
// their fragments are all lower case.
std::string lowerTrimmed(std::string_view field) {
    std::string out(trimText(field));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool readsAsAmount(std::string_view field) {
    const double v = parseCsvAmount(field);
    // Zero is refused along with NaN and infinity, so a column of zeros does not pass for the
    // amount.
    return std::isfinite(v) && v != 0;
}

// Any digits make a field read as a number, so "Acme" counts as a note but "Invoice 12" does not.
bool isNoteLike(std::string_view field) {
    return !isBlank(field) && !std::isfinite(parseCsvAmount(field));
}

}  // namespace

// Header words decide first, and the content of the sample fills only the columns they leave at
// -1. A column found by neither stays -1, and an empty table returns the guess untouched.
CsvColumnGuess guessCsvColumns(const CsvTable& rows) {
    CsvColumnGuess guess;
    if (rows.empty()) return guess;

    std::vector<std::string> header;
    header.reserve(rows.front().size());
    for (const std::string_view field : rows.front()) header.push_back(lowerTrimmed(field));
    // One matching cell is enough to treat the first row as a header and keep it out of the
    // sample.
    guess.hasHeader = std::any_of(header.begin(), header.end(), [](const std::string& h) {
        return containsAny(h, {"date", "amount", "total", "desc", "note", "memo", "name", "paid"});
    });

    const std::size_t first = guess.hasHeader ? 1 : 0;
    // At most 20 rows are sampled. `first` cannot exceed the row count, since the table has at
    // least one row, so the subtraction below does not wrap.
    const std::size_t sampleEnd = std::min(rows.size(), first + 20);
    const std::size_t sampleSize = sampleEnd - first;
    // Capped so that the count fits an int, the type in which columns are returned.
    const int columns = static_cast<int>(std::min<std::size_t>(rows.front().size(), 1u << 30));

    // Returns the leftmost matching column, or -1 when there is no header row.
    const auto findHeader = [&](bool (*matches)(std::string_view)) {
        if (!guess.hasHeader) return -1;
        for (int c = 0; c < columns; ++c) {
            if (matches(header[static_cast<std::size_t>(c)])) return c;
        }
        return -1;
    };
    guess.date = findHeader(isDateHeader);
    guess.amount = findHeader(isAmountHeader);
    guess.note = findHeader(isNoteHeader);

    // The first column, not excluded, where more than `threshold` of the
    // sample passes the test.
    // Columns past the widest sample row hold only empty fields, which pass
    // none of the tests, so the scan stops there: the work stays proportional
    // to the sample's size however wide the first row is.
    std::size_t sampleWidth = 0;
    for (std::size_t r = first; r < sampleEnd; ++r)
        sampleWidth = std::max(sampleWidth, rows[r].size());
    const int scanned =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(columns), sampleWidth));
    const auto findByContent = [&](bool (*test)(std::string_view), double threshold,
                                   std::initializer_list<int> excluded) {
        // A table with only a header has no sample; returning here avoids dividing by zero.
        if (sampleSize == 0) return -1;
        for (int c = 0; c < scanned; ++c) {
            // An excluded value of -1, for a column not found, equals no index and so excludes
            // nothing.
            if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) continue;
            std::size_t passed = 0;
            for (std::size_t r = first; r < sampleEnd; ++r) {
                const CsvTable::Row row = rows[r];
                const auto index = static_cast<std::size_t>(c);
                // A row too short for this column is tested as an empty field, and still counts in
                // the sample size.
                if (test(index < row.size() ? std::string_view(row[index]) : std::string_view())) {
                    ++passed;
                }
            }
            // The share must be above the threshold: of 20 rows, 15 pass 0.7 but 14 do not.
            if (static_cast<double>(passed) / static_cast<double>(sampleSize) > threshold) return c;
        }
        return -1;
    };
    if (guess.date == -1) {
        guess.date =
            findByContent([](std::string_view f) { return parseCsvDate(f).has_value(); }, 0.7, {});
    }
    // The date column has to be settled and excluded first, because dates also read as amounts:
    // "2024-03-05" loses its dashes and gives 20240305.
    if (guess.amount == -1) guess.amount = findByContent(readsAsAmount, 0.7, {guess.date});
    // The note comes last so that it can skip both columns already taken. Its lower threshold lets
    // a column qualify when just over half of its fields hold text.
    if (guess.note == -1) guess.note = findByContent(isNoteLike, 0.5, {guess.date, guess.amount});
    return guess;
}

}  // namespace brightfold
