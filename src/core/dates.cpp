#include "core/dates.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/date_reader.hpp"

namespace brightfold {
namespace {

// The range of instants a date may hold: +-100,000,000 days around the epoch,
// as in ECMAScript. Beyond it conversions give no result instead of
// overflowing time_t or int.
constexpr double maxTimeMs = 8.64e15;

bool inRange(TimeMs t) { return std::isfinite(t) && std::fabs(t) <= maxTimeMs; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `pos`, advancing it.
bool readDigits(std::string_view s, std::size_t& pos, int count, int& out) {
    if (pos + static_cast<std::size_t>(count) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        char c = s[pos + static_cast<std::size_t>(i)];
        if (!isDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    out = v;
    return true;
}

long long floorDiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1..12).
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    const long long mp = (m + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Local time parts for a whole number of seconds; false when the C library
// cannot convert it.
bool localTm(TimeMs t, std::tm& out, int& millis) {
    if (!inRange(t)) return false;
    const double secs = std::floor(t / 1000.0);
    millis = static_cast<int>(t - secs * 1000.0);
    if (millis < 0) millis = 0;
    if (millis > 999) millis = 999;
    const std::time_t tt = static_cast<std::time_t>(secs);
    return localtime_r(&tt, &out) != nullptr;
}

// Local time of the given fields (which may be out of range and roll over);
// NaN when the C library cannot represent it.
TimeMs localTime(long long year, long long month0, long long day, int hour, int minute, int second,
                 int millis) {
    // Fold months into years here so tm_mon stays small.
    year += floorDiv(month0, 12);
    month0 -= floorDiv(month0, 12) * 12;
    if (year < -300000 || year > 300000 || day < -200000000 || day > 200000000) return NAN;
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month0);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    tm.tm_wday = -1;  // mktime sets it on success; -1 is a valid time_t
    const std::time_t tt = std::mktime(&tm);
    if (tm.tm_wday == -1) return NAN;
    const TimeMs result = static_cast<double>(tt) * 1000.0 + millis;
    return inRange(result) ? result : NAN;
}

// ISO 8601 date-time as ECMAScript reads it: YYYY[-MM[-DD]] with an optional
// THH:mm[:ss[.fff...]] and an optional Z or +-hh[:]mm. A date alone is UTC; a
// date-time without a zone is local time.
std::optional<TimeMs> parseIsoDateTime(std::string_view s) {
    std::size_t pos = 0;
    int year = 0, month = 1, day = 1;
    if (!readDigits(s, pos, 4, year)) return std::nullopt;
    if (pos < s.size() && s[pos] == '-') {
        ++pos;
        if (!readDigits(s, pos, 2, month)) return std::nullopt;
        if (pos < s.size() && s[pos] == '-') {
            ++pos;
            if (!readDigits(s, pos, 2, day)) return std::nullopt;
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;

    int hour = 0, minute = 0, second = 0, millis = 0;
    bool hasTime = false;
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == 't')) {
        ++pos;
        hasTime = true;
        if (!readDigits(s, pos, 2, hour)) return std::nullopt;
        if (pos >= s.size() || s[pos] != ':') return std::nullopt;
        ++pos;
        if (!readDigits(s, pos, 2, minute)) return std::nullopt;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!readDigits(s, pos, 2, second)) return std::nullopt;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                std::size_t digits = 0;
                int scale = 100;
                while (pos < s.size() && isDigit(s[pos])) {
                    if (digits < 3) millis += (s[pos] - '0') * scale;
                    scale /= 10;
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return std::nullopt;
            }
        }
        if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
        if (hour == 24 && (minute != 0 || second != 0 || millis != 0)) return std::nullopt;
    }

    bool hasZone = false;
    int offsetMinutes = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
        hasZone = true;
    } else if (hasTime && pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(s, pos, 2, oh)) return std::nullopt;
        if (pos < s.size() && s[pos] == ':') ++pos;
        if (!readDigits(s, pos, 2, om)) return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        hasZone = true;
        offsetMinutes = sign * (oh * 60 + om);
    }
    if (pos != s.size()) return std::nullopt;

    if (hasTime && !hasZone) {
        const TimeMs t = localTime(year, month - 1, day, hour, minute, second, millis);
        if (std::isnan(t)) return std::nullopt;
        return t;
    }
    const double days = static_cast<double>(daysFromCivil(year, month, day));
    const double t = days * 86400000.0 + hour * 3600000.0 + minute * 60000.0 + second * 1000.0 +
                     millis - offsetMinutes * 60000.0;
    return t;
}

}  // namespace

int daysInMonth(int year, int month) {
    // Out-of-range months roll over into neighbouring years.
    const long long m0 = static_cast<long long>(month) - 1;
    const long long y = static_cast<long long>(year) + floorDiv(m0, 12);
    const int m = static_cast<int>(m0 - floorDiv(m0, 12) * 12) + 1;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2) {
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return leap ? 29 : 28;
    }
    return days[m - 1];
}

namespace {

// Local midnights of the days already converted. mktime is slow (it re-reads
// the zone and searches), and the engine turns the same few thousand date
// texts into times over and over. The days of 1800 to 2399 sit in one table
// per year (which DateReader reads directly), other days in a map. Per
// thread, so no locking; emptied when TZ changes, the tables staying where
// they are.
class MidnightCache {
public:
    // Drops every entry when the zone differs from the one they were made in.
    void checkZone() {
        const char* tz = std::getenv("TZ");
        const bool set = tz != nullptr;
        if (set != zoneSet_ || (set && zone_ != tz)) {
            for (const auto& table : owned_) table->fill(Tables::kUnknown);
            others_.clear();
            zoneSet_ = set;
            zone_ = set ? tz : "";
        }
    }

    // Local midnight of an ordinary calendar day (month 1..12, day 1..31).
    TimeMs midnight(int year, int month, int day) {
        if (year >= Tables::kFirstYear && year < Tables::kFirstYear + Tables::kYears) {
            const auto index = static_cast<std::size_t>(year - Tables::kFirstYear);
            Tables::Year*& table = writable_[index];
            if (table == nullptr) {
                owned_.push_back(std::make_unique<Tables::Year>());
                table = owned_.back().get();
                table->fill(Tables::kUnknown);
                tables_.years[index] = table;
            }
            TimeMs& slot = (*table)[static_cast<std::size_t>((month - 1) * 31 + day - 1)];
            if (slot == Tables::kUnknown) slot = localTime(year, month - 1, day, 0, 0, 0, 0);
            return slot;
        }
        const std::int64_t key = (static_cast<std::int64_t>(year) * 16 + month) * 32 + day;
        if (const auto it = others_.find(key); it != others_.end()) return it->second;
        if (others_.size() >= kMaxOthers) others_.clear();
        const TimeMs t = localTime(year, month - 1, day, 0, 0, 0, 0);
        others_.emplace(key, t);
        return t;
    }

    const detail::MidnightTables& tables() const { return tables_; }

private:
    using Tables = detail::MidnightTables;
    static constexpr std::size_t kMaxOthers = 1 << 16;

    Tables tables_;
    std::array<Tables::Year*, Tables::kYears> writable_{};
    std::vector<std::unique_ptr<Tables::Year>> owned_;
    std::unordered_map<std::int64_t, TimeMs> others_;
    std::string zone_;
    bool zoneSet_ = false;
};

MidnightCache& midnightCache() {
    thread_local MidnightCache cache;
    return cache;
}

bool ordinaryDay(int year, int month, int day) {
    return year >= -100000 && year <= 100000 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// "YYYY-MM-DD" exactly: its fields, else false.
bool plainDate(std::string_view text, int& year, int& month, int& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!isDigit(text[i])) return false;
    }
    year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    month = (text[5] - '0') * 10 + (text[6] - '0');
    day = (text[8] - '0') * 10 + (text[9] - '0');
    return true;
}

// parseDate with the zone already checked.
std::optional<TimeMs> readDate(MidnightCache& cache, std::string_view text) {
    int year = 0, month = 0, day = 0;
    if (plainDate(text, year, month, day)) {
        const TimeMs t = ordinaryDay(year, month, day)
                             ? cache.midnight(year, month, day)
                             : localTime(year, static_cast<long long>(month) - 1, day, 0, 0, 0, 0);
        if (std::isnan(t)) return std::nullopt;
        return t;
    }
    return parseIsoDateTime(text);
}

}  // namespace

TimeMs localMidnight(int year, int month, int day) {
    // Only ordinary calendar days are cached; rolled-over ones go to mktime.
    if (!ordinaryDay(year, month, day))
        return localTime(year, static_cast<long long>(month) - 1, day, 0, 0, 0, 0);
    MidnightCache& cache = midnightCache();
    cache.checkZone();
    return cache.midnight(year, month, day);
}

TimeMs localMidnight(const LocalDate& d) { return localMidnight(d.year, d.month, d.day); }

DateReader::DateReader() {
    MidnightCache& cache = midnightCache();
    cache.checkZone();
    tables_ = &cache.tables();
}

TimeMs DateReader::timeOfAny(std::string_view text) const {
    const auto t = readDate(midnightCache(), text);
    return t ? *t : NAN;
}

LocalDateTime localParts(TimeMs t) {
    std::tm tm{};
    int millis = 0;
    if (!localTm(t, tm, millis)) return LocalDateTime{1970, 1, 1, 0, 0, 0, 0, 4};
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                         tm.tm_min,         tm.tm_sec,     millis,     tm.tm_wday};
}

LocalDate localDate(TimeMs t) {
    const LocalDateTime p = localParts(t);
    return LocalDate{p.year, p.month, p.day};
}

std::optional<TimeMs> parseDate(std::string_view text) {
    MidnightCache& cache = midnightCache();
    cache.checkZone();
    return readDate(cache, text);
}

std::string localDateString(TimeMs t) {
    std::tm tm{};
    int millis = 0;
    if (!localTm(t, tm, millis)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string timestampString(TimeMs t) {
    if (!inRange(t)) return {};
    const double secs = std::floor(t / 1000.0);
    int millis = static_cast<int>(t - secs * 1000.0);
    if (millis < 0) millis = 0;
    if (millis > 999) millis = 999;
    const std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (gmtime_r(&tt, &tm) == nullptr) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return buf;
}

}  // namespace brightfold
