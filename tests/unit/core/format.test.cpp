// Money, number, date, time-span, initial and ordinal formatting, and the
// tray title.
#include "core/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/dates.hpp"
#include "core/document.hpp"

namespace brightfold {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Expected texts are compared byte for byte, so an ordinary space would fail here although it
// looks the same.
const std::string nbsp = "\u00A0";

// getenv returns null when TZ is unset, and a std::string must not be built from null. Without a
// known zone the zone-dependent checks below are skipped.
std::string zone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

// Codes are matched without regard to case. The narrow form gives CAD and AUD a bare $, the same
// as USD, so the symbol alone does not identify the currency. A well-formed code is three ASCII
// letters: "U1D" fails on its digit, and "€€€" has three characters but none of them a letter.
TEST(CurrencySymbol, NarrowEnUsSymbols) {
    const struct {
        const char* code;
        std::string symbol;
    } cases[] = {
        {"USD", "$"},
        {"EUR", "€"},
        {"GBP", "£"},
        {"CAD", "$"},
        {"AUD", "$"},
        {"JPY", "¥"},
        {"CHF", "CHF"},
        {"SEK", "kr"},
        {"INR", "₹"},
        {"BRL", "R$"},
        {"PLN", "zł"},
        {"NOK", "kr"},
        {"usd", "$"},
        {"eur", "€"},
        // A well-formed code without a symbol of its own is shown as the code.
        {"XYZ", "XYZ"},
        {"aed", "AED"},
        // Malformed codes fall back to the default currency's symbol.
        {"", "$"},
        {"US", "$"},
        {"EURO", "$"},
        {"€€€", "$"},
        {"U1D", "$"},
    };
    for (const auto& c : cases) EXPECT_EQ(currencySymbol(c.code), c.symbol) << c.code;
}

// At most two decimals are kept and trailing zeros are dropped, so 1234.5 does not become
// 1,234.50. Rounding can carry into a new thousands group, as 999.995 does. The sign comes before
// the symbol and survives rounding to zero: -0.004 gives -$0.
TEST(FormatMoney, UsdExamples) {
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {1234, "$1,234"},
        {1234.5, "$1,234.5"},
        {1234.56, "$1,234.56"},
        {0.004, "$0"},
        {12.999, "$13"},
        {49.99, "$49.99"},
        {50, "$50"},
        {50.1, "$50.1"},
        {12.0041, "$12"},
        {0, "$0"},
        {-12.25, "-$12.25"},
        {-0.004, "-$0"},
        {999.995, "$1,000"},
        {1234567.891, "$1,234,567.89"},
        // Halves are judged on the shortest decimal form, as the locale
        // formatter does: 1.005 is written 1.005, so it rounds up.
        {1.005, "$1.01"},
        {0.125, "$0.13"},
        {8.345, "$8.35"},
        {123456.785, "$123,456.79"},
        {1e-7, "$0"},
        {1e21, "$1,000,000,000,000,000,000,000"},
        {123456789012345680000.0, "$123,456,789,012,345,680,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMoney(c.amount), c.text) << c.amount;
}

// A symbol that ends in a letter is set apart by a no-break space, while €, £ and ¥ touch the
// number. Amounts that are not finite become a bare dash without sign or symbol.
TEST(FormatMoney, OtherCurrenciesAndNonFinite) {
    EXPECT_EQ(formatMoney(1234.56, "EUR"), "€1,234.56");
    EXPECT_EQ(formatMoney(1234, "JPY"), "¥1,234");
    EXPECT_EQ(formatMoney(-0.5, "GBP"), "-£0.5");
    EXPECT_EQ(formatMoney(-1234.5, "CHF"), "-CHF" + nbsp + "1,234.5");
    EXPECT_EQ(formatMoney(50, "SEK"), "kr" + nbsp + "50");
    EXPECT_EQ(formatMoney(50, "XYZ"), "XYZ" + nbsp + "50");
    EXPECT_EQ(formatMoney(50, ""), "$50");
    EXPECT_EQ(formatMoney(nan), "—");
    EXPECT_EQ(formatMoney(inf), "—");
    EXPECT_EQ(formatMoney(-inf, "EUR"), "—");
}

// The unit is chosen from the amount before rounding, so 999.5 becomes $1000 and not $1k.
// Thousands have one decimal below 100,000 and none above; millions have two. A fraction of only
// zeros is dropped, but a lone trailing zero stays: $1m next to $1.50m. The size is rounded
// without its sign, so -0.5 gives -$1. By the exact binary value 1.05 lies just above its half and
// 1.15 just below, so 1050 and 1150 both show 1.1k.
TEST(FormatMoneyCompact, UsdExamples) {
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0, "$0"},
        {999.4, "$999"},
        {999.5, "$1000"},
        {1000, "$1k"},
        {1234, "$1.2k"},
        {1500, "$1.5k"},
        {2000, "$2k"},
        {99'999, "$100k"},
        {99'949, "$99.9k"},
        {100'000, "$100k"},
        {123'456, "$123k"},
        {999'999, "$1000k"},
        {1'000'000, "$1m"},
        {1'234'567, "$1.23m"},
        {1'500'000, "$1.50m"},
        {1'015'000, "$1.01m"},
        {-1500, "-$1.5k"},
        {-0.4, "-$0"},
        {-0.5, "-$1"},
        {0.5, "$1"},
        {2.5, "$3"},
        // Fixed-point rounding works on the exact binary value, halves up:
        // 2.25 and 100.5 are exact ties, 1.005 and 2.675 lie just below.
        {2250, "$2.3k"},
        {100'500, "$101k"},
        {1'005'000, "$1m"},
        {2'675'000, "$2.67m"},
        {1050, "$1.1k"},
        {1150, "$1.1k"},
        {999'999'999, "$1000m"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMoneyCompact(c.amount), c.text) << c.amount;
}

// On either side of 100,000 the text is the same although the branches differ: 99,999.99 rounds to
// 100.0 and loses its zero, while 100,000 uses no decimals. Just under a million the k remains and
// gives $1000k.
TEST(FormatMoneyCompact, BranchBoundaries) {
    EXPECT_EQ(formatMoneyCompact(999.49), "$999");
    EXPECT_EQ(formatMoneyCompact(1000), "$1k");
    EXPECT_EQ(formatMoneyCompact(99'999.99), "$100k");
    EXPECT_EQ(formatMoneyCompact(100'000), "$100k");
    EXPECT_EQ(formatMoneyCompact(999'999.99), "$1000k");
    EXPECT_EQ(formatMoneyCompact(1'000'000), "$1m");
}

TEST(FormatMoneyCompact, OtherCurrenciesAndNonFinite) {
    EXPECT_EQ(formatMoneyCompact(4300, "EUR"), "€4.3k");
    // A letter symbol sits right against the number in the compact form,
    // while the full form keeps its locale spacing.
    EXPECT_EQ(formatMoneyCompact(4300, "CHF"), "CHF4.3k");
    // 12345 is scaled to 12.345 and keeps one decimal.
    EXPECT_EQ(formatMoneyCompact(12'345, "CHF"), "CHF12.3k");
    EXPECT_EQ(formatMoneyCompact(2500, "SEK"), "kr2.5k");
    EXPECT_EQ(formatMoneyCompact(-4300, "SEK"), "-kr4.3k");
    EXPECT_EQ(formatMoneyCompact(250, "CHF"), "CHF250");
    EXPECT_EQ(formatMoneyCompact(2.5e6, "XYZ"), "XYZ2.50m");
    EXPECT_EQ(formatMoney(4300, "CHF"), "CHF" + nbsp + "4,300");
    EXPECT_EQ(formatMoneyCompact(nan), "—");
    EXPECT_EQ(formatMoneyCompact(inf), "—");
    // Beyond 1e21 the scaled number is written as JavaScript prints it.
    EXPECT_EQ(formatMoneyCompact(1e300), "$1e+294m");
    EXPECT_EQ(formatMoneyCompact(-1.5e27), "-$1.5e+21m");
    // The scaled number decides the notation, not the amount: 1e26 becomes 1e20 and is still
    // written out in full, while 1.5e27 above becomes 1.5e21 and needs an exponent.
    EXPECT_EQ(formatMoneyCompact(1e26), "$100000000000000000000m");
}

// The text has just enough digits to read back as the same double, which is why 0.1 + 0.2 needs
// seventeen. Plain notation covers sizes from 0.000001 up to, but not including, 1e21; outside
// that an exponent is used, with a plus sign when it is positive. Negative zero loses its sign
// here, unlike in formatMoney.
TEST(NumberText, ShortestRoundTrippingForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {49.5, "49.5"},
        {6000, "6000"},
        {433.33, "433.33"},
        {0, "0"},
        {-0.0, "0"},
        {-12.5, "-12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.23e-18, "1.23e-18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {nan, "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

// A date without a time is read as local midnight. Read as UTC midnight, 5 March would show as 4
// March in zones west of Greenwich.
TEST(FormatDates, LocalDateStringsShowTheirOwnDayInEveryZone) {
    EXPECT_EQ(formatDate("2025-03-05"), "Mar 5, 2025");
    EXPECT_EQ(formatMonthYear("2025-03-05"), "Mar 2025");
    EXPECT_EQ(formatMonthDay("2025-03-05"), "Mar 5");
    EXPECT_EQ(formatDate("2024-12-31"), "Dec 31, 2024");
    EXPECT_EQ(formatDate("2025-01-01"), "Jan 1, 2025");
    EXPECT_EQ(formatMonthDay("2025-10-10"), "Oct 10");
    // Out-of-range days roll over like the calendar.
    EXPECT_EQ(formatDate("2025-02-30"), "Mar 2, 2025");
}

TEST(FormatDates, TimestampsShowTheirLocalDay) {
    // Noon UTC is the same day in all test zones.
    EXPECT_EQ(formatDate("2025-03-05T12:00:00.000Z"), "Mar 5, 2025");
    // 02:00 UTC is still the evening before in New York.
    const std::string early = formatDate("2025-03-05T02:00:00.000Z");
    // On 5 March New York is still five hours behind UTC, so 02:00 UTC is 21:00 on the 4th. In
    // Kolkata it is 07:30 on the 5th.
    if (zone() == "America/New_York") {
        EXPECT_EQ(early, "Mar 4, 2025");
    } else if (zone() == "UTC" || zone() == "Asia/Kolkata") {
        EXPECT_EQ(early, "Mar 5, 2025");
    }
    const std::string late = formatMonthYear("2025-03-31T20:00:00.000Z");
    // Kolkata is five and a half hours ahead, so 20:00 UTC on 31 March is already 01:30 on 1 April
    // there. In New York it is still the afternoon of the 31st.
    if (zone() == "Asia/Kolkata") {
        EXPECT_EQ(late, "Apr 2025");
    } else if (zone() == "UTC" || zone() == "America/New_York") {
        EXPECT_EQ(late, "Mar 2025");
    }
}

TEST(FormatDates, UnreadableTextIsShownAsIs) {
    EXPECT_EQ(formatDate("someday"), "someday");
    EXPECT_EQ(formatMonthDay(""), "");
}

// Units are cut off, not rounded: 3599 seconds are 59 minutes, and 23 hours 59 minutes stay at
// 23h. Days are the largest unit, so 400 days are not turned into years.
TEST(FormatRelativeTime, Steps) {
    const TimeMs now = *parseDate("2025-06-15T12:00:00.000Z");
    const struct {
        double secondsAgo;
        const char* text;
    } cases[] = {
        {0, "just now"},       {59, "just now"},      {60, "1m ago"},
        {3599, "59m ago"},     {3600, "1h ago"},      {23 * 3600 + 59 * 60, "23h ago"},
        {24 * 3600, "1d ago"}, {47 * 3600, "1d ago"}, {400 * 86400, "400d ago"},
        {-3600, "just now"},  // in the future
    };
    for (const auto& c : cases) {
        // The stamp goes through text and back, so the two conversions must agree to the second
        // for the steps to land on the right side.
        const std::string stamp = timestampString(now - c.secondsAgo * 1000);
        EXPECT_EQ(formatRelativeTime(stamp, now), c.text) << c.secondsAgo;
    }
    // An unreadable stamp gives a dash here, whereas formatDate returns the text itself. A now
    // that is not a number gives the same dash.
    EXPECT_EQ(formatRelativeTime("not a time", now), "—");
    EXPECT_EQ(formatRelativeTime(timestampString(now), nan), "—");
}

// Leading blanks are skipped, including the no-break space, the ideographic space and the byte
// order mark. The initial is then a whole user-perceived character, not a byte or a code point: a
// flag is two code points, and the family is several emoji joined together. It is upper-cased only
// if the capital is a single character, so ß stays as it is. Blank names and invalid UTF-8 give a
// question mark.
TEST(NameInitial, FirstCharacterUpperCased) {
    const struct {
        std::string name;
        std::string initial;
    } cases[] = {
        {"alice", "A"},
        {"  bob  ", "B"},
        {"Zoë", "Z"},
        {"émile", "É"},
        {"\u00A0\u3000\uFEFFxavier", "X"},
        {"ørsted", "Ø"},
        {"łukasz", "Ł"},
        {"ñandú", "Ñ"},
        {"ÿves", "Ÿ"},
        {"ärzte", "Ä"},
        {"ıstanbul", "I"},
        {"ßtraße", "ß"},  // no single-character capital
        {"ωmega", "Ω"},
        {"άλφα", "Ά"},
        {"юлия", "Ю"},
        {"ёлка", "Ё"},
        {"ևa", "և"},  // a ligature without a capital keeps its form
        {"中文", "中"},
        {"1password", "1"},
        {"e\u0301cole", "E\u0301"},  // with its combining accent
        {"👍🏽 thumbs", "👍🏽"},
        {"❤️ love", "❤️"},
        {"🇫🇷🇩🇪", "🇫🇷"},
        {"👨‍👩‍👧 family", "👨‍👩‍👧"},
        {"#️⃣ tag", "#️⃣"},
        {"", "?"},
        {"   \t\n", "?"},
        {"\xFF\xFEname", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameInitial(c.name), c.initial) << c.name;
}

// The numbers 11 to 13 take th in each hundred, so the last two digits are checked before the last
// one: 111 gives 111th but 101 gives 101st. Negative numbers use their size, since % keeps the
// sign in C++ and -1 % 10 is -1.
TEST(Ordinal, Suffixes) {
    const struct {
        long long n;
        const char* text;
    } cases[] = {
        {1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},   {11, "11th"}, {12, "12th"},
        {13, "13th"},   {21, "21st"},   {22, "22nd"},   {23, "23rd"}, {31, "31st"}, {100, "100th"},
        {101, "101st"}, {111, "111th"}, {112, "112th"}, {0, "0th"},   {-1, "-1st"}, {-11, "-11th"},
    };
    for (const auto& c : cases) EXPECT_EQ(ordinal(c.n), c.text) << c.n;
}

// Each TEST_F gets a fresh fixture, so documents changed in one test do not affect the next.
// Within a test the changes add up, and trayTitle is expected to follow the document as it is at
// each call.
class TrayTitle : public ::testing::Test {
protected:
    DataDocument doc = defaultDocument();
    TimeMs now = *parseDate("2025-06-15T12:00:00.000Z");

    // The start date lies well before now, so the income counts at once. The position in the list
    // keeps the ids distinct.
    void addIncome(double amount, const std::string& cadence = "monthly") {
        Income income;
        income.id = "1ncome" + std::to_string(doc.incomes.size()) + "0";
        income.name = "Income";
        income.amount = amount;
        income.cadence = cadence;
        income.since = "2024-01-01";
        income.createdAt = "2024-01-01T00:00:00.000Z";
        doc.incomes.push_back(income);
    }

    // The returned reference points into doc.goals, and a further addGoal can move the elements
    // and leave it dangling. The ids must differ because primaryGoalId selects a goal by its id.
    Goal& addGoal(double target, const std::string& metric, const std::string& emoji) {
        Goal goal;
        goal.id = "g0a1" + std::to_string(doc.goals.size()) + "000";
        goal.name = "Goal";
        goal.emoji = emoji;
        goal.metric = metric;
        goal.target = target;
        goal.createdAt = "2024-01-01T00:00:00.000Z";
        doc.goals.push_back(goal);
        return doc.goals.back();
    }
};

TEST_F(TrayTitle, MrrAndArrModes) {
    doc.settings.menubarDisplay = "arr";
    EXPECT_EQ(trayTitle(doc, now), "$0 ARR");
    // The ARR is 4250 * 12 = 51000, hence $51k. As MRR, 4250 scales to 4.25, an exact tie that
    // rounds up to 4.3.
    addIncome(4250);
    EXPECT_EQ(trayTitle(doc, now), "$51k ARR");
    doc.settings.menubarDisplay = "mrr";
    EXPECT_EQ(trayTitle(doc, now), "$4.3k");
    doc.settings.currency = "EUR";
    EXPECT_EQ(trayTitle(doc, now), "€4.3k");
    // An ended income no longer counts.
    doc.incomes[0].until = "2025-06-01";
    EXPECT_EQ(trayTitle(doc, now), "€0");
}

TEST_F(TrayTitle, GoalMode) {
    doc.settings.menubarDisplay = "goal";
    addIncome(640);
    EXPECT_EQ(trayTitle(doc, now), "$640");  // no goal: as the mrr mode

    addGoal(1000, "mrr", "🎯");
    EXPECT_EQ(trayTitle(doc, now), "64% 🎯");
    doc.goals[0].emoji = "";
    EXPECT_EQ(trayTitle(doc, now), "64% ");  // the trailing space stays

    // 640 of 500 would be 128%, so this case shows the cap.
    addGoal(500, "mrr", "🚀");
    doc.primaryGoalId = doc.goals[1].id;
    EXPECT_EQ(trayTitle(doc, now), "100% 🚀");  // reached, never above 100%

    // An ARR target is compared with twelve times the MRR: 640 * 12 = 7680, half of 15360.
    addGoal(15360, "arr", "📈");
    doc.primaryGoalId = doc.goals[2].id;
    EXPECT_EQ(trayTitle(doc, now), "50% 📈");

    doc.primaryGoalId = "missing0";
    EXPECT_EQ(trayTitle(doc, now), "64% ");  // falls back to the first goal
}

TEST_F(TrayTitle, IconModeShowsOnlyTheSymbol) {
    addIncome(5000);
    doc.settings.menubarDisplay = "icon";
    EXPECT_EQ(trayTitle(doc, now), "$");
    doc.settings.currency = "EUR";
    EXPECT_EQ(trayTitle(doc, now), "€");
    doc.settings.currency = "SEK";
    EXPECT_EQ(trayTitle(doc, now), "kr");
}

// A weekly amount is turned into MRR as 52 weeks over 12 months: 100 * 52 / 12 = 433.33. Dividing
// kMonthMs by a week in milliseconds would give about 434.5 and show $435.
TEST_F(TrayTitle, UnknownModeShowsMrr) {
    addIncome(100, "weekly");
    doc.settings.menubarDisplay = "sparkline";
    EXPECT_EQ(trayTitle(doc, now), "$433");
}

}  // namespace
}  // namespace brightfold
