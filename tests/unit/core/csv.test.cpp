// CSV writing and reading, amount and date reading, and the column guess.
#include "core/csv.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/dates.hpp"
#include "core/document.hpp"

namespace brightfold {
namespace {

using Rows = std::vector<CsvRow>;

// With TZ unset this gives an empty string, which matches none of the zone names compared in
// DateTimesWithAZoneGiveTheirLocalDay, so that test then checks just its last expectation. The
// comparison is on the exact name, so another spelling of the same zone skips the checks as well.
std::string zone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

// ---- Writing -------------------------------------------------------------

TEST(CsvWrite, FieldsAreQuotedOnlyWhenNeeded) {
    // An inner quote is doubled and the whole field is then wrapped, so a field holding one quote
    // is written as four. Blanks at the ends do not call for quoting, and an empty value is
    // written as nothing at all.
    const struct {
        std::string value;
        std::string field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" spaced ", " spaced "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"\"", "\"\"\"\""},
        // A carriage return is quoted too, so that a reader does not take it
        // for the end of the row.
        {"old\rmac", "\"old\rmac\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.value), c.field) << c.value;
}

// The header row is ended by a line feed even when no rows follow it. The row {"2"} is written as
// it stands, without commas to fill it up to the header's width.
TEST(CsvWrite, ToCsvJoinsRowsAndEndsWithLineFeed) {
    EXPECT_EQ(toCsv({"A", "B"}, {}), "A,B\n");
    EXPECT_EQ(toCsv({"A", "B"}, {{"1", "x,y"}, {"2"}}), "A,B\n1,\"x,y\"\n2\n");
}

// The round trip holds because each row has at least one field that is not blank. parseCsv drops
// rows made of blanks alone, so such a row added here would be written but not read back. The
// empty amount in the fourth row survives thanks to its neighbours.
TEST(CsvWrite, WrittenRowsReadBackUnchanged) {
    const Rows rows = {
        {"Date", "Amount", "Note"},
        {"2025-03-04", "12.5", "comma, \"quotes\" and\nline feed"},
        {"2025-03-05", "7", "carriage\rreturn and CR LF\r\n"},
        {"2025-03-06", "", " padded "},
        {"ünïcödé", "€", "👍🏽"},
    };
    // toCsv takes the header apart from the data, while parseCsv returns it as an ordinary first
    // row, so the parsed text is compared with the full list.
    const std::string text = toCsv(rows[0], Rows(rows.begin() + 1, rows.end()));
    EXPECT_EQ(parseCsv(text), rows);
}

// GoogleTest builds a new fixture for each test, so the rows one test adds to doc are not seen by
// another. The expected exports list just the added rows, and so rely on the default document
// having no incomes or payments.
class CsvExport : public ::testing::Test {
protected:
    DataDocument doc = defaultDocument();
    // Noon UTC falls on 15 June in New York (08:00), Kolkata (17:30) and UTC alike, so status
    // checks against that day do not change with the test zone.
    TimeMs now = *parseDate("2025-06-15T12:00:00.000Z");

    // The returned reference points into doc.incomes, and a later push_back may move the stored
    // elements. Finish changing one income before adding the next, as the tests below do.
    Income& addIncome(const std::string& id, const std::string& name, double amount,
                      const std::string& cadence) {
        Income income;
        income.id = id;
        income.name = name;
        income.amount = amount;
        income.cadence = cadence;
        income.since = "2024-01-10";
        // This day differs from the one in since, so an export shows which of the two it used. In
        // Kolkata this moment is already 10 January, so an expected 2024-01-09 means the day as
        // written, not the local day.
        income.createdAt = "2024-01-09T22:00:00.000Z";
        doc.incomes.push_back(income);
        return doc.incomes.back();
    }

    // A missing incomeId stands for a payment without a source. The id is built from the count
    // before the insert, giving p0000000, then p1000000, and stays unique as long as payments are
    // only appended. All payments share one createdAt, so it cannot decide the order of two with
    // the same date.
    void addPayment(const std::string& date, double amount, std::optional<std::string> incomeId,
                    const std::string& note) {
        Payment p;
        p.id = "p" + std::to_string(doc.payments.size()) + "000000";
        p.incomeId = std::move(incomeId);
        p.amount = amount;
        p.note = note;
        p.date = date;
        p.createdAt = "2025-01-01T00:00:00.000Z";
        doc.payments.push_back(p);
    }
};

// Payments are added out of date order and must come out sorted by date. The two of 2025-03-05
// keep their stored order, 49.5 before 10, so the sort has to be stable.
TEST_F(CsvExport, PaymentsByDateWithSourceNames) {
    addIncome("aaaa0001", "Consulting, Inc.", 1000, "monthly");
    addPayment("2025-03-05", 49.5, "aaaa0001", "second");
    addPayment("2025-01-02", 6000, std::nullopt, "He said \"thanks\"");
    // No income has this id, so the Source field is left empty, just as for a payment with no
    // incomeId, and the payment itself is still exported.
    addPayment("2025-03-05", 10, "deleted1", "same day, stored later");
    addPayment("2024-12-31", 433.33, "aaaa0001", "");
    EXPECT_EQ(paymentsCsv(doc),
              "Date,Amount,Source,Note\n"
              "2024-12-31,433.33,\"Consulting, Inc.\",\n"
              "2025-01-02,6000,,\"He said \"\"thanks\"\"\"\n"
              "2025-03-05,49.5,\"Consulting, Inc.\",second\n"
              "2025-03-05,10,,\"same day, stored later\"\n");
}

// MRR is the amount spread over a year and divided by twelve: 100 a week is 100 * 52 / 12 =
// 433.33, and 10 a day is 10 * 365 / 12 = 304.17. An unknown cadence counts as 0 but keeps the
// Active status, and its raw text appears after "per".
TEST_F(CsvExport, IncomesWithMrrStatusAndDates) {
    addIncome("aaaa0001", "Weekly", 100, "weekly");
    Income& paused = addIncome("aaaa0002", "Paused", 50, "monthly");
    paused.active = false;
    // Running, this income would give 1200 / 12 = 100 a month. Since now is past the start of its
    // until day, it is expected as Ended with an MRR of 0.
    Income& ended = addIncome("aaaa0003", "Ended", 1200, "yearly");
    ended.until = "2025-06-15";  // ends at local midnight today
    Income& noSince = addIncome("aaaa0004", "No since", 10, "daily");
    // Without since, the Since column falls back to the day in createdAt, which is why this row
    // alone shows 2024-01-09.
    noSince.since.reset();
    addIncome("aaaa0005", "Odd", 1, "fortnightly");
    EXPECT_EQ(incomesCsv(doc, now),
              "Name,Amount,Billing,MRR,Status,Since,Ended\n"
              "Weekly,100,per week,433.33,Active,2024-01-10,\n"
              "Paused,50,per month,0,Paused,2024-01-10,\n"
              "Ended,1200,per year,0,Ended,2024-01-10,2025-06-15\n"
              "No since,10,per day,304.17,Active,2024-01-09,\n"
              "Odd,1,per fortnightly,0,Active,2024-01-10,\n");
}

// The guess lists the date, amount and note columns by index, then whether the first row is a
// header. Source sits at index 2 and must not be taken for the note, which is at 3.
TEST_F(CsvExport, PaymentsExportIsGuessedBackCorrectly) {
    addPayment("2025-03-05", 49.5, std::nullopt, "Coaching");
    addPayment("2025-03-06", 120, std::nullopt, "Workshop");
    const CsvColumnGuess guess = guessCsvColumns(parseCsv(paymentsCsv(doc)));
    EXPECT_EQ(guess, (CsvColumnGuess{0, 1, 3, true}));
}

// ---- Reading -------------------------------------------------------------

TEST(CsvRead, Table) {
    // A row is dropped when all its fields are blank, however many there are, but one filled field
    // keeps the empty ones beside it. A quote may open in the middle of a field, so in ab"c,d"e
    // the comma is text. Invalid UTF-8 is repaired byte by byte here: the cut-off pair E2 82
    // becomes two replacement characters.
    const struct {
        const char* name;
        // A std::string can carry the NUL case, whose length is given explicitly; a plain C string
        // would end at the NUL. The byte-order mark is a literal of its own because the D of
        // "Date" is a hex digit and would otherwise be read as part of the \xBF escape.
        std::string text;
        Rows rows;
    } cases[] = {
        {"empty", "", {}},
        {"simple", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"trailing line feed gives no empty row", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"quoted comma and doubled quotes", "\"Smith, \"\"Jo\"\"\",5\n", {{"Smith, \"Jo\"", "5"}}},
        {"line breaks inside quotes", "\"one\ntwo\r\nthree\",x\n", {{"one\ntwo\r\nthree", "x"}}},
        {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"blank lines and lines of commas dropped", "a\n\n , ,\t\n,,\r\n\r\nb", {{"a"}, {"b"}}},
        {"fields are not trimmed", " a , b ", {{" a ", " b "}}},
        {"rows may differ in length", "a,b,c\n1\n1,2", {{"a", "b", "c"}, {"1"}, {"1", "2"}}},
        {"quote in the middle of a field", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"empty quoted fields", "\"\",x,\"\"", {{"", "x", ""}}},
        {"unclosed quote runs to the end", "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        {"a lone quote is a blank row", "\"", {}},
        {"quote pair at the end", "x,\"\"\"", {{"x", "\""}}},
        {"byte-order mark skipped",
         "\xEF\xBB\xBF"
         "Date,Amount\n",
         {{"Date", "Amount"}}},
        {"only semicolons are text", "a;b,c", {{"a;b", "c"}}},
        {"invalid UTF-8 becomes U+FFFD",
         "a\xFF,\xC3\n\xE2\x82,b",
         {{"a\uFFFD", "\uFFFD"}, {"\uFFFD\uFFFD", "b"}}},
        {"NUL bytes are kept", std::string("a\0b,c", 5), {{std::string("a\0b", 3), "c"}}},
        {"non-breaking spaces are blank", "\u00A0,\u3000\nx", {{"x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCsv(c.text), c.rows) << c.name;
}

// With another separator the comma becomes plain text, while quoting and the dropping of blank
// rows work as before. In the pipe case "|a||" gives four fields, since a trailing separator opens
// one more empty field, and the line "||" is dropped.
TEST(CsvRead, OtherSeparators) {
    const struct {
        const char* name;
        std::string text;
        char separator;
        Rows rows;
    } cases[] = {
        {"semicolon", "a;b,c\n\"x;y\";z", ';', {{"a", "b,c"}, {"x;y", "z"}}},
        {"tab", "a\tb\n\t\n1\t\"2\"\"\"", '\t', {{"a", "b"}, {"1", "2\""}}},
        {"pipe with blank fields", "|a||\n||", '|', {{"", "a", "", ""}}},
        // A quote, a line break or a non-ASCII byte cannot separate fields.
        {"quote falls back to comma", "a,b", '"', {{"a", "b"}}},
        {"line feed falls back to comma", "a,b\nc", '\n', {{"a", "b"}, {"c"}}},
        {"non-ASCII byte falls back to comma", "\xC3\xA9,x", '\xC3', {{"\xC3\xA9", "x"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCsv(c.text, c.separator), c.rows) << c.name;
}

TEST(CsvRead, RowVisitorSeesTheRowsParseCsvKeeps) {
    // The text mixes most special cases at once. The empty line and the line of blanks are
    // dropped, leaving the header, the dated row, the row starting with xyz and the unclosed
    // quote: the four rows counted below.
    const std::string text =
        "\xEF\xBB\xBF"
        "Date,Note\r\n2025-01-01,\"a \"\"b\"\" c\"\n\n ,\t\nx\"y\"z,\xFF\n\"open";
    Rows visited;
    // The fields are copied into owned strings during the call, so the later comparison does not
    // depend on how long a row view stays valid.
    forEachCsvRow(text, ',',
                  [&visited](CsvRowView row) { visited.emplace_back(row.begin(), row.end()); });
    EXPECT_EQ(visited, parseCsv(text));
    EXPECT_EQ(visited.size(), 4u);
}

TEST(CsvRead, LineEndingsDoNotChangeTheRows) {
    const std::string lf = "Date,Note\n2025-01-01,\"multi\nline\"\n\n2025-01-02,x\n";
    std::string crlf;
    std::string cr;
    // The line feed inside the quoted field is converted too. Row 1 therefore differs between the
    // three texts and is checked by its own expectations, while rows 0 and 2 must be equal.
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    // The empty line is dropped, so index 2 is the row of 2025-01-02.
    const Rows rows = parseCsv(lf).toRows();
    ASSERT_EQ(rows.size(), 3u);
    // Inside quotes the line break is kept as written.
    EXPECT_EQ(parseCsv(crlf).toRows()[0], rows[0]);
    EXPECT_EQ(parseCsv(crlf).toRows()[2], rows[2]);
    EXPECT_EQ(parseCsv(crlf)[1][1], "multi\r\nline");
    EXPECT_EQ(parseCsv(cr).toRows()[2], rows[2]);
    EXPECT_EQ(parseCsv(cr)[1][1], "multi\rline");
}

// The quoted field is followed by a second row, which shows that its closing quote was found after
// 10 MB. The plain one has no separator or line end, so it runs to the end of the input. Sizes are
// compared rather than contents, which keeps a failure message short.
TEST(CsvRead, HugeFieldsParseWhole) {
    const std::string big(10 * 1024 * 1024, 'x');
    const CsvTable quoted = parseCsv("a,\"" + big + "\"\nb,c\n");
    ASSERT_EQ(quoted.size(), 2u);
    EXPECT_EQ(quoted[0][1].size(), big.size());
    const CsvTable plain = parseCsv(big);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0][0].size(), big.size());
}

// Kept rows live in one buffer: unescaped and repaired fields are stored
// beside plain ones, and rows stay valid when the table moves or drops rows.
TEST(CsvRead, TableKeepsItsRowsThroughMovesAndDrops) {
    // The second row holds a plain, an unescaped and a repaired field side by side. The last row
    // starts with an empty field and is kept because of the c.
    const std::string text = "title\nx,\"a \"\"b\"\"\",\xFF\nshort\n,c";
    CsvTable moved = parseCsv(text);
    const CsvTable table = std::move(moved);
    const Rows rows = {{"title"}, {"x", "a \"b\"", "\uFFFD"}, {"short"}, {"", "c"}};
    EXPECT_EQ(table, rows);
    CsvTable dropped = parseCsv(text);
    // Dropping the title makes the row with the unescaped field the first one, so front() must
    // find that field at its new row index.
    dropped.eraseFront(1);
    EXPECT_EQ(dropped, Rows(rows.begin() + 1, rows.end()));
    EXPECT_EQ(dropped.front()[1], "a \"b\"");
    // Three rows are left at this point. Asking for more than that empties the table and is not an
    // error.
    dropped.eraseFront(10);
    EXPECT_TRUE(dropped.empty());
}

TEST(CsvAmount, Table) {
    // The last point or comma is a decimal mark when one or two digits follow it, and a thousands
    // separator when three do: "1.234,56" is 1234.56, "12.345" is 12345 and "1,2,3" is 12.3. A
    // minus counts before the digits, not after them, and brackets negate only as a pair. Other
    // characters are skipped, so "1e5" is 15; text without digits gives NaN.
    const struct {
        const char* text;
        double amount;  // NaN for none
    } cases[] = {
        {"$1,234.56", 1234.56},
        {"1.234,56 €", 1234.56},
        {"12,5", 12.5},
        {"1,234", 1234},
        {"1.500", 1500},
        {"1,234,567", 1234567},
        {"12.", 12},
        {"(45.00)", -45},
        {"-45", -45},
        {"45-", 45},
        {"USD 1 200", 1200},
        {"€ -1.234,5", -1234.5},
        {"  0.5  ", 0.5},
        {".5", 0.5},
        {"1,2,3", 12.3},
        {"12.345", 12345},
        {"(12", 12},
        {"0", 0},
        {"1e5", 15},
        {"n/a", std::nan("")},
        {"", std::nan("")},
        {"-", std::nan("")},
        {"()", std::nan("")},
        {".", std::nan("")},
        {",,", std::nan("")},
        {"free", std::nan("")},
    };
    for (const auto& c : cases) {
        const double got = parseCsvAmount(c.text);
        // NaN is not equal to itself, so an equality check would fail even on the right result.
        if (std::isnan(c.amount)) {
            EXPECT_TRUE(std::isnan(got)) << c.text << " gave " << got;
        } else {
            EXPECT_DOUBLE_EQ(got, c.amount) << c.text;
        }
    }
}

// 400 nines exceed the largest double, about 1.8e308, and must give a signed infinity rather than
// NaN, which is kept for text without an amount. The 300 leading zeros add length but no value, so
// they must not overflow.
TEST(CsvAmount, ExtremeDigitRuns) {
    EXPECT_EQ(parseCsvAmount(std::string(400, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseCsvAmount("-" + std::string(400, '9')),
              -std::numeric_limits<double>::infinity());
    // More than two digits after the last point make it a thousands separator.
    EXPECT_EQ(parseCsvAmount("0." + std::string(400, '0') + "1"), 1.0);
    EXPECT_DOUBLE_EQ(parseCsvAmount(std::string(300, '0') + "42.5"), 42.5);
}

TEST(CsvDate, Table) {
    // ISO dates are checked by range alone, month 1 to 12 and day 1 to 31, so 2025-02-31 comes
    // back as written. A written-out date rolls over instead: February 2025 has 28 days, so Feb 30
    // becomes 2 March, while day 32 is refused. Numeric dates swap day and month when the first
    // number is above 12, as in 31/12/24, and fail when both are. A year of two digits falls in
    // this century, but one of three is kept and padded to 0125.
    const struct {
        const char* text;
        std::optional<std::string> date;
    } cases[] = {
        // ISO dates, anything may follow the day.
        {"2025-03-04", "2025-03-04"},
        {"2025-3-4", "2025-03-04"},
        {"2025-03-04T10:00:00Z", "2025-03-04"},
        {"2025-03-04T23:30:00-05:00", "2025-03-04"},
        {"2025-03-04 extra", "2025-03-04"},
        {"2025-02-31", "2025-02-31"},
        {"2025-13-01", std::nullopt},
        {"2025-00-10", std::nullopt},
        {"2025-01-32", std::nullopt},
        // Numeric day and month, month first unless that cannot be.
        {"03/04/2025", "2025-03-04"},
        {"5/6/25", "2025-05-06"},
        {"31/12/24", "2024-12-31"},
        {"31.12.2024", "2024-12-31"},
        {"4.3.2025", "2025-04-03"},
        {"12/13/2025", "2025-12-13"},
        {"13/13/2025", std::nullopt},
        {"0/5/2025", std::nullopt},
        {"1/2/125", "0125-01-02"},
        // Quotes and surrounding blanks are ignored.
        {"'2025-03-04'", "2025-03-04"},
        {"\"5/6/25\"", "2025-05-06"},
        {" \u00A02025-03-04\t", "2025-03-04"},
        // Written-out dates.
        {"Mar 4, 2025", "2025-03-04"},
        {"4 March 2025", "2025-03-04"},
        {"March 4 2025", "2025-03-04"},
        {"march 4th, 2025", "2025-03-04"},
        {"4th of March, 2025", "2025-03-04"},
        {"Tuesday, March 4, 2025", "2025-03-04"},
        {"Sept. 1, 2025", "2025-09-01"},
        {"04-Mar-2025", "2025-03-04"},
        {"4-Mar-25", "2025-03-04"},
        {"2025 Mar 4", "2025-03-04"},
        {"Mar 4 2025 10:00 PM", "2025-03-04"},
        {"Mar 4, 2025 at 9:30 a.m.", "2025-03-04"},
        {"Feb 30, 2025", "2025-03-02"},
        {"Feb 29, 2024", "2024-02-29"},
        {"Dec 32, 2025", std::nullopt},
        // Numeric dates with a time of day.
        {"2025/03/04", "2025-03-04"},
        {"2025.03.04 10:00", "2025-03-04"},
        {"03/04/2025 10:30", "2025-03-04"},
        {"31/12/2024 23:59:59", "2024-12-31"},
        {"3/4/2025 1:05 PM", "2025-03-04"},
        // Times at noon UTC are the same day in every test zone.
        {"Tue, 04 Mar 2025 12:00:00 GMT", "2025-03-04"},
        {"Tue Mar 04 2025 12:00:00 GMT+0100 (Central European Standard Time)", "2025-03-04"},
        // Not dates.
        {"", std::nullopt},
        {"''", std::nullopt},
        {"abc", std::nullopt},
        {"March 2025", std::nullopt},
        {"Invoice 4 for March 2025", std::nullopt},
        {"Mar 4", std::nullopt},
        {"12.50", std::nullopt},
        {"1234", std::nullopt},
        {"$1,234.56", std::nullopt},
        {"Mar 4, 2025 25:00", std::nullopt},
        {"Mar 4, 2025 13:00 PM", std::nullopt},
        {"Mar 4, 2025 10:61", std::nullopt},
        {"Mar Apr 4, 2025", std::nullopt},
        {"4 5 Mar 2025", std::nullopt},
        {"Mar 4, 20251", std::nullopt},
        {"Mar 4, 2025 (unclosed", std::nullopt},
        {"Mär 4, 2025", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCsvDate(c.text), c.date) << c.text;
}

TEST(CsvDate, DateTimesWithAZoneGiveTheirLocalDay) {
    // 02:00 UTC is the evening before in New York; 22:00 UTC is the next
    // morning in Kolkata.
    const auto early = parseCsvDate("Tue, 04 Mar 2025 02:00:00 GMT");
    // 23:00 at +01:00 is 22:00 UTC, which is 17:00 on the 4th in New York and 03:30 on the 5th in
    // Kolkata.
    const auto late = parseCsvDate("Tue Mar 04 2025 23:00:00 GMT+0100 (CET)");
    const auto offset = parseCsvDate("March 4, 2025 20:00 -0500");  // 01:00 UTC on the 5th
    // 02:00 UTC is 21:00 on the 3rd here, as New York is still five hours behind UTC in early
    // March.
    if (zone() == "America/New_York") {
        EXPECT_EQ(early, "2025-03-03");
        EXPECT_EQ(late, "2025-03-04");
        EXPECT_EQ(offset, "2025-03-04");
    } else if (zone() == "Asia/Kolkata") {
        EXPECT_EQ(early, "2025-03-04");
        EXPECT_EQ(late, "2025-03-05");
        EXPECT_EQ(offset, "2025-03-05");
    } else if (zone() == "UTC") {
        EXPECT_EQ(early, "2025-03-04");
        EXPECT_EQ(late, "2025-03-04");
        EXPECT_EQ(offset, "2025-03-05");
    }
    // Without a zone the time is local and the day is the one written.
    EXPECT_EQ(parseCsvDate("Mar 4, 2025 23:59"), "2025-03-04");
}

// The offset is kept in signed minutes east of UTC: +05:30 is 5 * 60 + 30 = 330, and PST is -480.
// The clock fields stay as written and are not shifted by it. A fraction of a second is scaled to
// milliseconds, so .25 is 250.
TEST(WrittenDate, ReadsTimeAndZone) {
    const auto w = parseWrittenDate("Tue, 04 Mar 2025 10:15:30.25 GMT+05:30");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->year, 2025);
    EXPECT_EQ(w->month, 3);
    EXPECT_EQ(w->day, 4);
    EXPECT_EQ(w->hour, 10);
    EXPECT_EQ(w->minute, 15);
    EXPECT_EQ(w->second, 30);
    EXPECT_EQ(w->millisecond, 250);
    EXPECT_EQ(w->offsetMinutes, 330);

    const auto iso = parseWrittenDate("2025-03-04T23:30:00.123-05:00");
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->hour, 23);
    EXPECT_EQ(iso->millisecond, 123);
    EXPECT_EQ(iso->offsetMinutes, -300);

    // An hour without minutes is accepted when am or pm follows, and 12 am is hour 0.
    const auto pm = parseWrittenDate("March 4 2025 12 am PST");
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->hour, 0);
    EXPECT_EQ(pm->offsetMinutes, -480);

    // A time without a date is refused, and so is a date followed by two zone names.
    EXPECT_FALSE(parseWrittenDate("10:00"));
    EXPECT_FALSE(parseWrittenDate("Mar 4, 2025 GMT UTC"));
    EXPECT_FALSE(parseWrittenDate("Mar 4, 2025 +0100"));  // an offset needs a time
}

// ---- Column guess ------------------------------------------------------------

TEST(CsvGuess, NoRows) { EXPECT_EQ(guessCsvColumns({}), (CsvColumnGuess{-1, -1, -1, false})); }

// A column named by a header word is taken whatever its cells hold, as the x, y, z row shows; -1
// means no column was found. With several money columns the expected one is Gross, the first of
// them. "Platform" contains "for" but must not win the note over "Paid for".
TEST(CsvGuess, HeaderNamesTheColumns) {
    const struct {
        const char* name;
        Rows rows;
        CsvColumnGuess guess;
    } cases[] = {
        {"bank export",
         {{"Transaction Date", "Description", "Amount (USD)"}, {"2025-03-04", "Coffee", "-3.50"}},
         {0, 2, 1, true}},
        {"processor export",
         {{"id", "Created (UTC)", "Gross", "Fee", "Net", "Description"},
          {"ch_1", "2025-03-04 10:00", "10.00", "0.59", "9.41", "Pro plan"}},
         {1, 2, 5, true}},
        {"paid at with one character between",
         {{"Paid_at", "Sum", "Memo"}, {"x", "y", "z"}},
         {0, 1, 2, true}},
        {"paid on", {{"paid on", "value", "for"}}, {0, 1, 2, true}},
        {"received", {{"Total", "Received"}}, {1, 0, -1, true}},
        // "update" holds "date" but not at a word start; the column is then
        // found by content.
        {"date only at a word start",
         {{"Update", "Amount"}, {"2025-03-04", "10"}, {"2025-03-05", "12"}},
         {0, 1, -1, true}},
        {"for needs a word end",
         {{"Platform", "Name", "Paid for"}, {"web", "a", "b"}},
         {-1, -1, 2, true}},
        {"header only", {{"Date", "Amount", "Note"}}, {0, 1, 2, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(guessCsvColumns(c.rows), c.guess) << c.name;
}

// No cell of the first row is a header word, so it is treated as data. The last column also reads
// as an amount throughout, yet the guess must settle on column 2, where "($5.00)" is a negative
// amount.
TEST(CsvGuess, HeaderlessColumnsByContent) {
    const Rows rows = {
        {"Coffee beans", "03/04/2025", "$12.50", "0"},
        {"Workshop", "03/05/2025", "$120", "0"},
        {"Refund", "03/06/2025", "($5.00)", "0"},
    };
    EXPECT_EQ(guessCsvColumns(rows), (CsvColumnGuess{1, 2, 0, false}));
}

TEST(CsvGuess, SharesMustExceedTheirThresholds) {
    // 7 of 10 dates is not above 0.7; 8 of 10 is.
    Rows rows;
    // This fills 7 of 10 dates, 8 of 10 amounts and 5 of 10 notes, and only the amount column
    // passes. The two edits below raise dates to 8 and notes to 6, so each of those columns is
    // tested just below and just above its limit.
    for (int i = 0; i < 10; ++i) {
        rows.push_back({i < 7 ? "2025-03-0" + std::to_string(i + 1) : "soon", i < 8 ? "10" : "",
                        i < 5 ? "gift" : ""});
    }
    EXPECT_EQ(guessCsvColumns(rows), (CsvColumnGuess{-1, 1, -1, false}));
    rows[7][0] = "2025-03-08";
    rows[5][2] = "tip";
    EXPECT_EQ(guessCsvColumns(rows), (CsvColumnGuess{0, 1, 2, false}));
}

TEST(CsvGuess, SampleIsTwentyDataRowsAndShortRowsCountAsEmpty) {
    Rows rows = {{"When", "What", "How much"}};
    for (int i = 0; i < 20; ++i) rows.push_back({"2025-01-01", "x", "5"});
    // Were these rows sampled too, dates would fill just 20 of 51 rows and the column would not be
    // found. Within the sample the share is 19 of 20, as the first row takes one place.
    for (int i = 0; i < 30; ++i) rows.push_back({"junk"});
    // No header words: the first row is data, 20 rows are sampled, of which 19
    // hold a date.
    EXPECT_EQ(guessCsvColumns(rows), (CsvColumnGuess{0, 2, 1, false}));

    // The header names decide here, so the amount and note columns are found although no data row
    // reaches them.
    Rows shortRows = {{"Date", "Amount", "Note"}};
    for (int i = 0; i < 5; ++i) shortRows.push_back({"2025-01-01"});
    EXPECT_EQ(guessCsvColumns(shortRows), (CsvColumnGuess{0, 1, 2, true}));
    // Without header words the content decides. Column 0 is filled in all six rows, but columns 1
    // and 2 in just the first, because the cells missing from the short rows count as empty; so
    // only column 0 can be the note.
    Rows unnamed = {{"a", "b", "c"}};
    for (int i = 0; i < 5; ++i) unnamed.push_back({"x"});
    EXPECT_EQ(guessCsvColumns(unnamed), (CsvColumnGuess{-1, -1, 0, false}));
}

}  // namespace
}  // namespace brightfold
