/*
 * Checks the conversions between date texts, times in milliseconds since 1970 UTC and the parts of
 * a local calendar day. Expected local times come from the helper local(), so those tests hold in
 * whatever zone they run; instants are compared with fixed numbers. parseDate serves as the
 * reference for DateReader, which is run after localMidnight has converted many days so that its
 * shortcut has something to find. Two tests change TZ for the whole process and must put it back
 * before they assert anything.
 */
#include "core/dates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "core/date_reader.hpp"
#include "core/engine_test_support.hpp"

namespace brightfold {
namespace {

using testing::local;

TEST(ParseDate, LocalDateStringIsLocalMidnight) {
    EXPECT_EQ(parseDate("2025-03-05"), local(2025, 3, 5));
    EXPECT_EQ(parseDate("1999-12-31"), local(1999, 12, 31));
    EXPECT_EQ(parseDate("2024-02-29"), local(2024, 2, 29));
}

// A plain day rolls over and is not refused: February 2025 has 28 days, so day 30 is 2 March. Day
// 0 is the last day of the month before, and month 0 the December of the year before.
TEST(ParseDate, OutOfRangeDaysAndMonthsRollOver) {
    EXPECT_EQ(parseDate("2025-02-30"), local(2025, 3, 2));
    EXPECT_EQ(parseDate("2025-01-00"), local(2024, 12, 31));
    EXPECT_EQ(parseDate("2025-13-01"), local(2026, 1, 1));
    EXPECT_EQ(parseDate("2025-00-15"), local(2024, 12, 15));
}

TEST(ParseDate, TimestampsAreInstants) {
    struct Case {
        const char* text;
        double utcMs;
    };
    // 2025-03-05T00:00:00Z
    const double base = 1741132800000.0;
    // The offsets are milliseconds into the day: 12:34:56.789 is 43200000 + 2040000 + 56789 =
    // 45296789. One fractional digit, .7, means 700 ms, and digits past the third are cut off, so
    // .78951 gives 789 and not 790. A zone is subtracted: 05:30 at +05:30 is midnight UTC.
    const Case cases[] = {
        {"2025-03-05T00:00:00.000Z", base},
        {"2025-03-05T12:34:56.789Z", base + 45296789},
        {"2025-03-05T12:34:56Z", base + 45296000},
        {"2025-03-05T12:34Z", base + 45240000},
        {"2025-03-05T12:34:56.7Z", base + 45296700},
        {"2025-03-05T12:34:56.78951Z", base + 45296789},
        {"2025-03-05T05:30:00.000+05:30", base},
        {"2025-03-04T19:00:00-05:00", base},
        {"2025-03-04T19:00:00-0500", base},
        {"2025-03-05T24:00:00Z", base + 86400000},
        {"2025-03", 1740787200000.0},  // a date alone other than YYYY-MM-DD is UTC
        {"2025", 1735689600000.0},
        {"1969-12-31T23:59:59.999Z", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = parseDate(c.text);
        ASSERT_TRUE(t);
        // Exact comparison is fine here, as a double holds whole milliseconds of this size without
        // rounding.
        EXPECT_EQ(*t, c.utcMs);
    }
}

TEST(ParseDate, UtcMidnightDiffersFromLocalMidnightOutsideUtc) {
    const auto utc = parseDate("2025-03-05T00:00:00.000Z");
    const auto localDay = parseDate("2025-03-05");
    ASSERT_TRUE(utc && localDay);
    const double offset = *utc - *localDay;  // local offset east of UTC, in ms
    const LocalDateTime parts = localParts(*utc);
    // Rebuilds the offset from the local clock at UTC midnight. At +05:30 it shows 05:30 on day 5,
    // giving 19800000; at -05:00 it shows 19:00 on day 4, giving 68400000 - 86400000 = -18000000.
    // The day term supplies the sign west of UTC.
    EXPECT_EQ(parts.hour * 3600000.0 + parts.minute * 60000.0 + (parts.day - 5) * 86400000.0,
              offset);
}

TEST(ParseDate, DateTimeWithoutZoneIsLocal) {
    EXPECT_EQ(parseDate("2025-03-05T10:15:00"), local(2025, 3, 5, 10, 15));
    EXPECT_EQ(parseDate("2025-03-05T10:15"), local(2025, 3, 5, 10, 15));
}

TEST(ParseDate, TextThatIsNoDateGivesNothing) {
    // Spaces are not trimmed and digits must be ASCII. With a time attached the calendar is
    // strict: 2025-02-30T00:00:00Z is refused, although the bare day 2025-02-30 rolls over.
    for (const char* text :
         {"", "yesterday", "2025-3-5", "2025/03/05", " 2025-03-05", "2025-03-05 ", "25-03-05",
          "2025-03-05T", "2025-03-05T12", "2025-03-05T12:60:00Z", "2025-03-05T25:00:00Z",
          "2025-02-30T00:00:00Z", "2025-13-01T00:00:00Z", "2025-03-05T12:00:00.Z",
          "2025-03-05T12:00:00+5", "2025-03-05T12:00:00Zjunk", "２０２５-03-05", "20250305",
          "2025-03-05T12:00:00+24:00"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(text));
    }
}

TEST(LocalDateString, IsTheLocalCalendarDay) {
    EXPECT_EQ(localDateString(local(2025, 3, 5)), "2025-03-05");
    // The last millisecond of the day still belongs to it, and the next check takes the one just
    // before a new year.
    EXPECT_EQ(localDateString(local(2025, 3, 5, 23, 59, 59) + 999), "2025-03-05");
    EXPECT_EQ(localDateString(local(2025, 1, 1) - 1), "2024-12-31");
    // The year is padded to four digits, which the YYYY-MM-DD form needs.
    EXPECT_EQ(localDateString(local(905, 7, 4, 12)), "0905-07-04");
}

TEST(LocalDateString, RoundTripsThroughParseDate) {
    // Three of these are days on which clocks change in the US or in Europe in 2025, where
    // reckoning in steps of 24 hours could land on a neighbouring day.
    for (const char* day : {"2024-02-29", "2025-03-09", "2025-03-30", "2025-11-02", "2000-01-01"}) {
        const auto t = parseDate(day);
        ASSERT_TRUE(t);
        EXPECT_EQ(localDateString(*t), day);
    }
}

TEST(LocalDateString, UnusableTimesGiveEmptyText) {
    EXPECT_EQ(localDateString(std::nan("")), "");
    EXPECT_EQ(localDateString(std::numeric_limits<double>::infinity()), "");
    // Finite, but far beyond what a calendar can express, so a check for NaN and infinity alone
    // would not catch it.
    EXPECT_EQ(localDateString(1e300), "");
    EXPECT_EQ(timestampString(-std::numeric_limits<double>::infinity()), "");
}

TEST(TimestampString, IsUtcWithMilliseconds) {
    EXPECT_EQ(timestampString(1741178096789.0), "2025-03-05T12:34:56.789Z");
    EXPECT_EQ(timestampString(0), "1970-01-01T00:00:00.000Z");
    // Before 1970 the milliseconds must be rounded down, not towards zero: -1 is .999 of the
    // second before.
    EXPECT_EQ(timestampString(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(parseDate(timestampString(1741178096789.0)), 1741178096789.0);
}

TEST(LocalParts, BreaksDownLocalTime) {
    // The 16 ms are added by hand because local() is given whole seconds here.
    const LocalDateTime p = localParts(local(2025, 3, 5, 13, 14, 15) + 16);
    EXPECT_EQ(p.year, 2025);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 14);
    EXPECT_EQ(p.second, 15);
    EXPECT_EQ(p.millisecond, 16);
    EXPECT_EQ(p.weekday, 3);  // Wednesday
    EXPECT_EQ(localDate(local(2025, 3, 5, 13)), (LocalDate{2025, 3, 5}));
}

TEST(LocalMidnight, RollsOverDaysAndMonths) {
    EXPECT_EQ(localMidnight(2025, 3, 5), local(2025, 3, 5));
    // Month 14 is two months past December, so it falls in February of the next year.
    EXPECT_EQ(localMidnight(2025, 14, 1), local(2026, 2, 1));
    EXPECT_EQ(localMidnight(2025, 0, 1), local(2024, 12, 1));
    EXPECT_EQ(localMidnight(2025, 1, 32), local(2025, 2, 1));
    EXPECT_EQ(localMidnight(LocalDate{2025, 12, 31}), local(2025, 12, 31));
}

// A change of TZ in the running process is honoured, also for days read before.
TEST(ParseDate, FollowsAChangeOfTimeZone) {
    const char* before = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer from getenv. After this, the pointer
    // only tells whether TZ was set at all.
    const std::string saved = before ? before : "";
    const auto restore = [&] {
        if (before)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library takes up the new TZ value here, so each change of the variable is followed
        // by this call.
        tzset();
    };
    setenv("TZ", "UTC", 1);
    tzset();
    const auto utc = parseDate("2025-03-05");
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    const auto kolkata = parseDate("2025-03-05");
    const std::string day = localDateString(1741132800000.0 - 1);
    // Runs before the first ASSERT, which would leave the function on failure and keep the later
    // tests in the wrong zone.
    restore();
    ASSERT_TRUE(utc && kolkata);
    EXPECT_EQ(*utc, 1741132800000.0);
    // Midnight in Kolkata comes 5.5 hours before midnight UTC.
    EXPECT_EQ(*kolkata, 1741132800000.0 - 5.5 * 3600000);
    EXPECT_EQ(day, "2025-03-05");  // 05:29:59.999 in Kolkata
}

// The reader's shortcut for days it has converted before gives what
// parseDate gives, on the first read and on the next, for texts that only
// nearly are plain days too (characters either side of the digits and of '-',
// days and months out of range, years at the ends of its table).
TEST(DateReader, ReadsAsParseDateDoes) {
    // In ASCII '/' comes just before '0' and ':' just after '9', so these texts catch a digit
    // check that is off by one. Literals are split after \xfa and \xff to keep the next digits out
    // of the escape.
    const char* const texts[] = {"2025-03-05",
                                 "2024-02-29",
                                 "2025-02-29",
                                 "2025-02-31",
                                 "2025-01-00",
                                 "2025-00-15",
                                 "2025-13-01",
                                 "2025-12-32",
                                 "2025-12-31",
                                 "1799-12-31",
                                 "1800-01-01",
                                 "2399-12-31",
                                 "2400-01-01",
                                 "0000-01-01",
                                 "9999-12-31",
                                 "1970-01-01",
                                 "202/-03-05",
                                 "202:-03-05",
                                 "2025-0/-05",
                                 "2025-0:-05",
                                 "2025-03-0/",
                                 "2025-03-0:",
                                 "2025-03-/5",
                                 "2025-03-:5",
                                 "2025,03-05",
                                 "2025-03.05",
                                 "2025-03-05T10:15",
                                 "2025-03-05Z",
                                 "2025-03",
                                 "",
                                 "2025-03-05\xff",
                                 "\xfa"
                                 "025-03-05",
                                 "2025-03-\xff"
                                 "5",
                                 "2025-03-05 "};
    // The days that a text misread as a plain day would land on are known.
    for (int year = 2015; year <= 2035; ++year) {
        for (int month = 1; month <= 12; ++month) {
            // The result is not needed; the call is made so that the day has been converted once.
            // Day 31 is asked for in every month and rolls over in the short ones.
            for (int day = 1; day <= 31; ++day) localMidnight(year, month, day);
        }
    }
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto expected = parseDate(text);
        for (int pass = 0; pass < 2; ++pass) {
            // A new reader for each pass, so the second also covers one built after the text has
            // already been read.
            const DateReader reader;
            const auto got = reader.read(text);
            ASSERT_EQ(got.has_value(), expected.has_value());
            if (expected) {
                EXPECT_EQ(*got, *expected);
            }
            // time() reports an unreadable text as NaN where read() returns an empty optional.
            EXPECT_EQ(std::isnan(reader.time(text)), !expected);
        }
    }
}

// Every text one byte away from a plain day, any byte in any place.
TEST(DateReader, ReadsEveryOneByteChangeOfADayAsParseDateDoes) {
    for (int year = 2015; year <= 2035; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) localMidnight(year, month, day);
        }
    }
    const DateReader reader;
    for (const std::string day : {"2025-03-05", "2019-12-31", "2031-10-29"}) {
        for (std::size_t at = 0; at < day.size(); ++at) {
            // An int, because an unsigned char could never reach 256 and the loop would not end.
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = day;
                text[at] = static_cast<char>(byte);
                // Many changes still give a valid text, such as 2025-03-06, or 2025-13-05 which
                // rolls over, so the expected value is worked out afresh for each one.
                const auto expected = parseDate(text);
                const TimeMs got = reader.time(text);
                // ASSERT stops at the first mismatch among 7680 texts and prints the position and
                // the byte.
                ASSERT_EQ(std::isnan(got), !expected) << at << " " << byte;
                if (expected) {
                    ASSERT_EQ(got, *expected) << at << " " << byte;
                }
            }
        }
    }
}

// Days read in one zone are read afresh by a reader made after TZ changes.
TEST(DateReader, FollowsAChangeOfTimeZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const auto utc = DateReader().read("2025-03-05");
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    // A new reader is made after the change; nothing is claimed here for one that was built in the
    // old zone.
    const auto kolkata = DateReader().read("2025-03-05");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(utc && kolkata);
    EXPECT_EQ(*utc, 1741132800000.0);
    EXPECT_EQ(*kolkata, 1741132800000.0 - 5.5 * 3600000);
    // Back in the original zone, a third reader must not return the Kolkata value for the same
    // day.
    EXPECT_EQ(DateReader().read("2025-03-05"), local(2025, 3, 5));
}

// 1900 is divisible by 100 but not by 400 and has no leap day, while 2000 has one. Months outside
// 1 to 12 carry into the neighbouring year, as they do in localMidnight.
TEST(DaysInMonth, FollowsTheGregorianCalendar) {
    EXPECT_EQ(daysInMonth(2025, 1), 31);
    EXPECT_EQ(daysInMonth(2025, 2), 28);
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2025, 4), 30);
    EXPECT_EQ(daysInMonth(2025, 14), 28);  // February of the next year
    EXPECT_EQ(daysInMonth(2025, 0), 31);   // December of the year before
}

}  // namespace
}  // namespace brightfold
