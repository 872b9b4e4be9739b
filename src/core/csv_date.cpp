// The general date reader behind the CSV import: written-out English dates,
// numeric dates with a time of day, ISO 8601 date-times and the date texts of
// e-mail headers and JavaScript. It is strict about words: any word that is no
// month, weekday, zone or filler makes the text no date, so notes such as
// "Invoice 4 for March 2025" are not taken for dates.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/csv.hpp"
#include "core/format.hpp"
#include "core/format_utf8.hpp"

namespace brightfold {

namespace {

// These tests cover ASCII alone and ignore the locale, so a byte of a multi-byte UTF-8 character
// counts as neither digit nor letter and ends a run of either.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct NamedValue {
    std::string_view name;
    int value;
};

// Names are lower case because word() folds its input before the lookup. The empty last entry pads
// the array and is skipped by lookup().
constexpr std::array<NamedValue, 25> monthNames = {{
    {"jan", 1},   {"january", 1},   {"feb", 2},       {"february", 2},  {"mar", 3},
    {"march", 3}, {"apr", 4},       {"april", 4},     {"may", 5},       {"jun", 6},
    {"june", 6},  {"jul", 7},       {"july", 7},      {"aug", 8},       {"august", 8},
    {"sep", 9},   {"sept", 9},      {"september", 9}, {"oct", 10},      {"october", 10},
    {"nov", 11},  {"november", 11}, {"dec", 12},      {"december", 12}, {"", 0},
}};

constexpr std::array<std::string_view, 19> weekdayNames = {
    "sun",  "sunday", "mon",      "monday", "tue",    "tues", "tuesday",  "wed", "wednesday", "thu",
    "thur", "thurs",  "thursday", "fri",    "friday", "sat",  "saturday", "",    ""};

// Zone names with their offset from UTC in minutes.
constexpr std::array<NamedValue, 12> zoneNames = {{
    {"z", 0},
    {"utc", 0},
    {"gmt", 0},
    {"ut", 0},
    {"est", -300},
    {"edt", -240},
    {"cst", -360},
    {"cdt", -300},
    {"mst", -420},
    {"mdt", -360},
    {"pst", -480},
    {"pdt", -420},
}};

constexpr std::array<std::string_view, 4> fillerWords = {"of", "at", "the", "on"};

std::optional<int> lookup(std::string_view word, const auto& table) {
    for (const NamedValue& entry : table) {
        if (!entry.name.empty() && entry.name == word) return entry.value;
    }
    return std::nullopt;
}

bool contains(std::string_view word, const auto& table) {
    for (std::string_view entry : table) {
        if (!entry.empty() && entry == word) return true;
    }
    return false;
}

struct Number {
    int value;
    // Digits as written, leading zeros included. finish() tells a day from a year by this count,
    // which the value alone would not show: "04" and "0004" are both 4.
    std::size_t digits;
    bool ordinal;  // written with st, nd, rd or th
};

// Reads the text once from left to right. Each step() consumes one token and records what it
// found; finish() then decides whether the pieces add up to one date. The first token that does
// not fit ends the reading, so half-set state is not used after a failure.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Every step that returns true must move pos_ forward, or this loop would not end.
    std::optional<WrittenDateTime> read() {
        while (pos_ < s_.size()) {
            if (!step()) return std::nullopt;
        }
        return finish();
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;

    std::optional<int> month_;
    std::optional<std::array<int, 3>> numericDate_;  // year, month, day
    // Numbers outside a numeric date or a clock time, in text order: day and year candidates, and
    // perhaps an hour until "am" or "pm" claims it.
    std::vector<Number> numbers_;
    bool haveTime_ = false;
    int hour_ = 0, minute_ = 0, second_ = 0, millisecond_ = 0;
    std::optional<bool> pm_;
    std::optional<int> offset_;
    // True while the latest token is a plain number. Spaces, commas and parenthesised comments
    // leave it set, so "10 pm" works like "10pm"; other tokens clear it.
    bool lastWasNumber_ = false;

    // Past the end this gives '\0', which matches no digit, letter or separator, so look-ahead
    // needs no bounds checks of its own.
    char at(std::size_t p) const { return p < s_.size() ? s_[p] : '\0'; }

    // Reads a run of digits (at most `max`); nullopt when there are none or
    // more than `max`.
    std::optional<Number> digits(std::size_t max) {
        std::size_t end = pos_;
        while (end < s_.size() && isDigit(s_[end])) ++end;
        const std::size_t count = end - pos_;
        // A run that is too long is refused whole, not split, and pos_ stays put. Callers pass at
        // most 4, so the value cannot overflow an int.
        if (count == 0 || count > max) return std::nullopt;
        int value = 0;
        for (std::size_t k = pos_; k < end; ++k) value = value * 10 + (s_[k] - '0');
        pos_ = end;
        return Number{value, count, false};
    }

    bool step() {
        const char c = s_[pos_];
        if (c == ' ' || c == ',' || c == '\t') {
            ++pos_;
            return true;
        }
        if (c == '(') return skipComment();
        if (isDigit(c)) return number();
        if (isLetter(c)) return word();
        // A sign starts a zone offset only once a time is known. This test must precede the
        // separator case below: the "-" in "04-Mar-25" separates, while the last "-" in
        // "10:00-05:00" starts an offset.
        if ((c == '+' || c == '-') && haveTime_ && isDigit(at(pos_ + 1))) return offset();
        if (c == '-' || c == '/' || c == '.') {
            ++pos_;
            lastWasNumber_ = false;
            return true;
        }
        const Utf8Char u = decodeUtf8(s_, pos_);
        if (u.valid && isJsWhiteSpace(u.code)) {
            pos_ += u.length;
            return true;
        }
        return false;
    }

    bool skipComment() {
        // The comment ends at the first ")". Nested parentheses leave a second ")" behind, which
        // step() refuses.
        const std::size_t close = s_.find(')', pos_);
        if (close == std::string_view::npos) return false;
        pos_ = close + 1;
        return true;
    }

    bool number() {
        const std::size_t start = pos_;
        const auto first = digits(4);
        if (!first) return false;
        const char next = at(pos_);
        if (next == ':') return time(*first);
        // A numeric date is tried only while no other date part has been read. In "Mar 4-2025" the
        // month is already set, so 4 and 2025 are kept as separate numbers.
        if ((next == '/' || next == '-' || next == '.') && isDigit(at(pos_ + 1)) && !numericDate_ &&
            !month_ && numbers_.empty()) {
            pos_ = start;
            return numericDate();
        }
        Number n = *first;
        // An ordinal suffix marks the day: 4th, 1st, 22nd, 3rd.
        if (isLetter(next) && isLetter(at(pos_ + 1)) && !isLetter(at(pos_ + 2))) {
            std::string suffix{static_cast<char>(next | 0x20),
                               static_cast<char>(at(pos_ + 1) | 0x20)};
            if (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") {
                n.ordinal = true;
                pos_ += 2;
            }
        }
        numbers_.push_back(n);
        lastWasNumber_ = true;
        // Three numbers may be pending, as in "March 4 2025 10 pm", where "pm" later takes the 10
        // back off. A fourth can belong to no date.
        return numbers_.size() <= 3;
    }

    // Y-M-D (four-digit year first) or M/D/Y and D/M/Y (with the same day-first
    // swap as the plain numeric form), separated by "/", "-" or ".".
    bool numericDate() {
        const auto a = digits(4);
        if (!a) return false;
        const char sep = at(pos_);
        ++pos_;
        const auto b = digits(2);
        // Both separators must be the same character, so "2025-03/04" is refused.
        if (!b || at(pos_) != sep) return false;
        ++pos_;
        const auto c = digits(4);
        if (!c) return false;
        if (a->digits == 4) {
            if (c->digits > 2) return false;
            numericDate_ = {a->value, b->value, c->value};
        } else {
            if (a->digits > 2 || c->digits < 2) return false;
            int month = a->value;
            int day = b->value;
            // Month first is the default: 03/04/2025 is March 4. In 25/03/2025 the 25 can be no
            // month, so the two swap to March 25. With 13/13/2025 nothing swaps and finish()
            // refuses month 13.
            if (month > 12 && day <= 12) std::swap(month, day);
            numericDate_ = {c->value < 100 ? 2000 + c->value : c->value, month, day};
        }
        lastWasNumber_ = false;
        return true;
    }

    bool time(Number hour) {
        // A second time in the text is refused. The ranges of hour, minute and second are left to
        // finish(), since "am" or "pm" may still follow.
        if (haveTime_ || hour.digits > 2) return false;
        ++pos_;  // ':'
        const auto minute = digits(2);
        if (!minute || minute->digits != 2) return false;
        std::optional<Number> second;
        if (at(pos_) == ':') {
            ++pos_;
            second = digits(2);
            if (!second || second->digits != 2) return false;
            // The digit test keeps a comma that is mere punctuation, as in "10:00:00, Tue", from
            // being read as a decimal mark.
            if ((at(pos_) == '.' || at(pos_) == ',') && isDigit(at(pos_ + 1))) {
                ++pos_;
                // Fractions of a second: the first three digits count.
                int ms = 0;
                std::size_t count = 0;
                while (pos_ < s_.size() && isDigit(s_[pos_])) {
                    // Later digits are consumed but not added, so a long fraction cannot overflow:
                    // ".1234567" gives 123.
                    if (count < 3) ms = ms * 10 + (s_[pos_] - '0');
                    ++count;
                    ++pos_;
                }
                // Scales short fractions to milliseconds: ".5" goes from 5 to 50 to 500.
                for (std::size_t k = count; k < 3; ++k) ms *= 10;
                millisecond_ = ms;
            }
        }
        haveTime_ = true;
        hour_ = hour.value;
        minute_ = minute->value;
        second_ = second ? second->value : 0;
        lastWasNumber_ = false;
        return true;
    }

    bool offset() {
        const int sign = s_[pos_] == '-' ? -1 : 1;
        ++pos_;
        const auto first = digits(4);
        if (!first) return false;
        int hours = 0;
        int minutes = 0;
        // Four digits are hhmm: "+0530" gives 5 and 30, so 330 minutes. One or two digits are
        // hours, with optional minutes after a colon. Three digits are refused as ambiguous.
        if (first->digits == 4) {
            hours = first->value / 100;
            minutes = first->value % 100;
        } else if (first->digits <= 2) {
            hours = first->value;
            if (at(pos_) == ':') {
                ++pos_;
                const auto m = digits(2);
                if (!m || m->digits != 2) return false;
                minutes = m->value;
            }
        } else {
            return false;
        }
        if (hours > 23 || minutes > 59) return false;
        // Replaces an offset set by a zone name instead of adding to it: "GMT+0100" goes from 0 to
        // 60.
        offset_ = sign * (hours * 60 + minutes);
        lastWasNumber_ = false;
        return true;
    }

    bool word() {
        std::size_t end = pos_;
        std::string w;
        while (end < s_.size() && isLetter(s_[end])) w += static_cast<char>(s_[end++] | 0x20);
        // "a.m." and "p.m."
        if ((w == "a" || w == "p") && at(end) == '.' && (at(end + 1) | 0x20) == 'm') {
            end += 2;
            if (at(end) == '.') ++end;
            w += 'm';
        }
        const std::size_t start = pos_;
        pos_ = end;
        // Saved before the flag is cleared, because the "am" and "pm" case below needs to know
        // whether a number came just before.
        const bool wasNumber = lastWasNumber_;
        lastWasNumber_ = false;

        if (const auto m = lookup(w, monthNames)) {
            if (month_ || numericDate_) return false;
            month_ = *m;
            return true;
        }
        // Weekdays are accepted without being checked against the date.
        if (contains(w, weekdayNames) || contains(w, fillerWords)) return true;
        if (w == "am" || w == "pm") {
            if (pm_) return false;
            if (!haveTime_) {
                // "10 pm": the number before is the hour.
                if (!wasNumber || numbers_.empty() || numbers_.back().digits > 2) return false;
                hour_ = numbers_.back().value;
                // Removing the hour leaves just the day and year in numbers_, or nothing after a
                // numeric date. Otherwise finish() would refuse the leftover number.
                numbers_.pop_back();
                haveTime_ = true;
            }
            pm_ = w == "pm";
            return true;
        }
        // The "T" between the date and the time of an ISO date-time.
        if (w == "t" && start > 0 && isDigit(at(pos_)) && (numericDate_ || !numbers_.empty())) {
            return true;
        }
        if (const auto zone = lookup(w, zoneNames)) {
            // A zone name after a known offset is refused, so "10:00 +0100 GMT" is no date.
            if (offset_) return false;
            offset_ = *zone;
            // "GMT+0100", "UTC-05:00"
            if ((at(pos_) == '+' || at(pos_) == '-') && isDigit(at(pos_ + 1))) {
                if (!offset()) return false;
            }
            return true;
        }
        return false;
    }

    std::optional<WrittenDateTime> finish() {
        WrittenDateTime out;
        if (numericDate_) {
            // A number left over beside a numeric date, as in "2025/03/04 7", makes the text no
            // date.
            if (month_ || !numbers_.empty()) return std::nullopt;
            out.year = (*numericDate_)[0];
            out.month = (*numericDate_)[1];
            out.day = (*numericDate_)[2];
        } else {
            if (!month_ || numbers_.size() != 2) return std::nullopt;
            out.month = *month_;
            // The day is the number written as an ordinal, else the one that is
            // not a four-digit year, else the first.
            Number day = numbers_[0];
            Number year = numbers_[1];
            // "4 March 2025" keeps its order, "2025 March 4" swaps because 2025 has more than two
            // digits, and "25 March 4th" swaps because the ordinal must be the day.
            if (numbers_[1].ordinal || (numbers_[0].digits > 2 && !numbers_[0].ordinal)) {
                std::swap(day, year);
            }
            // Two ordinals fail here too, since one of them ends up as the year.
            if (day.digits > 2 || (year.digits != 2 && year.digits != 4) || year.ordinal) {
                return std::nullopt;
            }
            out.day = day.value;
            out.year = year.digits == 2 ? 2000 + year.value : year.value;
        }
        // The day is not checked against the month's length, so February 31 passes.
        if (out.month < 1 || out.month > 12 || out.day < 1 || out.day > 31) return std::nullopt;

        if (haveTime_) {
            int hour = hour_;
            if (pm_) {
                if (hour < 1 || hour > 12) return std::nullopt;
                // The remainder turns 12 into 0 first: 12 am becomes 0, 12 pm becomes 12 and 10 pm
                // becomes 22.
                hour = (hour % 12) + (*pm_ ? 12 : 0);
            }
            if (hour > 23 || minute_ > 59 || second_ > 59) return std::nullopt;
            out.hour = hour;
            out.minute = minute_;
            out.second = second_;
            out.millisecond = millisecond_;
        }
        // Stays empty when the text names no zone, which callers can tell apart from an explicit
        // UTC offset of 0.
        out.offsetMinutes = offset_;
        return out;
    }
};

}  // namespace

// Empty or blank text takes no steps, and finish() then returns nullopt for want of a month.
std::optional<WrittenDateTime> parseWrittenDate(std::string_view text) {
    return Reader(trimText(text)).read();
}

}  // namespace brightfold
