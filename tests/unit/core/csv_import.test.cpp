// Reading files as people have them: text encodings, separators, title lines,
// day-first dates, rows that must be skipped and rows imported before.
#include "core/csv_import.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/csv.hpp"
#include "core/csv_dialect.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {
namespace {

using Rows = std::vector<CsvRow>;
using ::testing::ElementsAre;

// ---- Encodings ---------------------------------------------------------------

TEST(TextEncoding, MarksAndFallback) {
    // Each case pairs raw file bytes with the encoding that must be reported and the text that
    // must come out. Several literals are split in two because a hex escape takes in every hex
    // digit that follows: "\xBFCaf" written as one piece would swallow the C, a and f.
    const struct {
        // A std::string and not a char pointer, because UTF-16 input holds zero bytes. Those cases
        // pass an explicit length, which must be kept in step with the literal: 2 bytes of mark
        // and 4 characters of 2 bytes give 10.
        std::string bytes;
        TextEncoding encoding;
        // The expected text is UTF-8 whatever the input was, and a byte order mark at the front is
        // not part of it.
        std::string text;
    } cases[] = {
        {"Date,Amount\n", TextEncoding::utf8, "Date,Amount\n"},
        {"\xEF\xBB\xBF"
         "Caf\xC3\xA9",
         TextEncoding::utf8, "Caf\xC3\xA9"},
        {std::string("\xFF\xFE"
                     "C\0a\0f\0\xE9\0",
                     10),
         TextEncoding::utf16le, "Caf\xC3\xA9"},
        // A pair of surrogates: U+1F600 in big-endian order.
        {std::string("\xFE\xFF"
                     "\0a\xD8\x3D\xDE\x00",
                     8),
         TextEncoding::utf16be, "a\xF0\x9F\x98\x80"},
        // A lone surrogate and a dangling last byte become replacement characters.
        {std::string("\xFF\xFE"
                     "\x3D\xD8"
                     "a\0"
                     "b",
                     7),
         TextEncoding::utf16le,
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},
        // Not UTF-8 without a mark: Windows-1252 (0x80 is the euro sign, 0x84 a low quote).
        {"\xDC"
         "berweisung \x80"
         "5 \x84"
         "x\x93",
         TextEncoding::windows1252,
         "\xC3\x9C"
         "berweisung \xE2\x82\xAC"
         "5 \xE2\x80\x9E"
         "x\xE2\x80\x9C"},
    };
    for (const auto& c : cases) {
        // No encoding is passed here, so the bytes alone decide it.
        auto decoded = decodeText(c.bytes);
        // Stops before value() is called on a failed result. It also ends the whole test, so the
        // text is streamed to show which case broke.
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(decoded.value().encoding, c.encoding) << c.text;
        EXPECT_EQ(decoded.value().text, c.text);
    }
}

// Without a mark, single-byte pages can only be told apart by how the words look. Byte 0xB3 is a
// superscript three in Windows-1252 and the Polish ł in Windows-1250, so inside a word it points
// to the second. One 0xE8 among plain letters reads as è or č equally well, and then Windows-1252
// is kept.
TEST(TextEncoding, SingleBytePagesAndMarkLessUtf16) {
    const struct {
        // The two UTF-16 inputs are 7 characters of 2 bytes, hence the length 14. For such Latin
        // text the zero bytes fall on every second place: after each letter in little-endian
        // order, before it in big-endian order.
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    } cases[] = {
        // Czech in Windows-1250 ("Datum zaúčtování"); as Windows-1252 it would read "zaúètování".
        {"Datum za\xFA\xE8tov\xE1n\xED;\xC8\xE1stka\n", TextEncoding::windows1250,
         "Datum za\u00FA\u010Dtov\u00E1n\u00ED;\u010C\u00E1stka\n"},
        // Polish: "wpłata" has a byte that Windows-1252 reads as a symbol.
        {"Wp\xB3"
         "ata \xBF"
         "abka\n",
         TextEncoding::windows1250, "Wp\u0142ata \u017Cabka\n"},
        // Words that read well either way stay Windows-1252.
        {"Caf\xE9 cr\xE8me M\xFCller\n", TextEncoding::windows1252,
         "Caf\u00E9 cr\u00E8me M\u00FCller\n"},
        {"Pla\xE8ilo\n", TextEncoding::windows1252, "Pla\u00E8ilo\n"},
        // UTF-16 without a mark, either byte order.
        {std::string("D\0a\0t\0e\0;\0\xE9\0\n\0", 14), TextEncoding::utf16le, "Date;\u00E9\n"},
        {std::string("\0D\0a\0t\0e\0;\0\xE9\0\n", 14), TextEncoding::utf16be, "Date;\u00E9\n"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeText(c.bytes);
        ASSERT_TRUE(decoded) << c.text;
        // Checked apart from the text, since pages share many characters and a wrong page could
        // still give the right words.
        EXPECT_EQ(decoded.value().encoding, c.encoding) << c.text;
        EXPECT_EQ(decoded.value().text, c.text);
    }
}

// Covers the overload that is told the encoding and has nothing to guess. The same three bytes go
// through each page, so a difference in the results comes from the page alone.
TEST(TextEncoding, TheChosenEncodingReadsEveryByte) {
    // 0xE8, 0xA4 and 0xB9 in each: the three differ from page to page.
    const std::string bytes = "\xE8 \xA4 \xB9";
    // On these bytes Windows-1252 agrees with ISO 8859-1, and Windows-1257 with ISO 8859-13, so
    // the text cannot tell the partners apart. Byte 0xB9 separates the two Central European pages
    // (ą and š), and 0xA4 is the euro sign only in ISO 8859-15.
    const struct {
        TextEncoding encoding;
        std::string text;
    } cases[] = {
        {TextEncoding::windows1252, "\u00E8 \u00A4 \u00B9"},
        {TextEncoding::windows1250, "\u010D \u00A4 \u0105"},
        {TextEncoding::windows1257, "\u010D \u00A4 \u00B9"},
        {TextEncoding::iso8859_1, "\u00E8 \u00A4 \u00B9"},
        {TextEncoding::iso8859_2, "\u010D \u00A4 \u0161"},
        {TextEncoding::iso8859_13, "\u010D \u00A4 \u00B9"},
        {TextEncoding::iso8859_15, "\u00E8 \u20AC \u00B9"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeText(bytes, c.encoding);
        ASSERT_TRUE(decoded) << encodingName(c.encoding);
        EXPECT_EQ(decoded.value().text, c.text) << encodingName(c.encoding);
        // The label must lead back to the same encoding, which also requires that no two encodings
        // in this table share a label.
        EXPECT_EQ(encodingFromLabel(encodingLabel(c.encoding)), c.encoding);
    }
    // UTF-8 chosen for bytes that are not: replacement characters, nothing lost around them.
    EXPECT_EQ(decodeText("a\xE8"
                         "b",
                         TextEncoding::utf8)
                  .value()
                  .text,
              "a\uFFFD"
              "b");
    // Four bytes without a mark give two characters once the byte order is stated, though the text
    // is too short to tell much by itself.
    EXPECT_EQ(decodeText(std::string("a\0b\0", 4), TextEncoding::utf16le).value().text, "ab");
    // A choice does not make a binary file text.
    EXPECT_FALSE(decodeText(std::string("PK\x03\x04\0\0\0\0", 8), TextEncoding::iso8859_2));
}

// Refusal must not hang on one sign of binary content: two inputs carry zero bytes and a known
// file signature, the third has neither.
TEST(TextEncoding, BinaryFilesAreRefused) {
    // Zero bytes inside the literals would end a plain C string early, so the lengths are counted
    // by hand: 8 bytes of signature, 4 of chunk length and 4 of chunk name make 16.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const std::string zip("PK\x03\x04\x14\0\x08\0\x08\0", 10);
    // Two hundred bytes of 0x01 are valid UTF-8 and contain no zero, so only the amount of control
    // characters can give them away.
    const std::string controls(200, '\x01');
    for (const std::string& bytes : {png, zip, controls}) {
        auto decoded = decodeText(bytes);
        ASSERT_FALSE(decoded);
        // Pins just the part of the message that says what is wrong, which leaves the rest free to
        // be reworded.
        EXPECT_THAT(decoded.error(), ::testing::HasSubstr("isn't text"));
    }
}

// ---- Separators --------------------------------------------------------------

TEST(CsvSeparator, DetectedOnTheFirstRowsOutsideQuotes) {
    // Detection works on the raw text before any parsing. In the bank example the semicolon gives
    // 3 fields in every row, while commas number 0, 1 and 2 from row to row, so an even split
    // counts for more than how often a character occurs. Empty text and a single column fall back
    // to the comma.
    const struct {
        const char* text;
        char separator;
    } cases[] = {
        {"Date,Amount,Note\n2025-01-01,5,x\n", ','},
        {"", ','},
        {"just one column\nand another row\n", ','},
        // Comma decimals in every row do not outvote the semicolons.
        {"Datum;Betrag;Text\n01.02.2025;1.234,56;Miete\n02.02.2025;12,00;Strom, Gas\n", ';'},
        {"Date\tAmount\tNote\n2025-01-01\t5\tx, y\n2025-01-02\t6\tz\n", '\t'},
        // Semicolons inside quoted notes of a comma file.
        {"Date,Note,Amount\n2025-01-01,\"a;b;c\",5\n2025-01-02,\"d;e\",6\n", ','},
        // A quoted field with a line break does not end the row.
        {"Date;Note;Amount\n01.01.2025;\"two\nlines, one comma\";5\n02.01.2025;x;6\n", ';'},
        // A title line counts for no one.
        {"Kontoauszug\nDatum;Betrag\n01.02.2025;5\n", ';'},
        // A tie keeps the comma.
        {"a;b,c\nd;e,f\n", ','},
        // Headerless, with one decimal comma a row: the comma splits every row
        // alike, but only the semicolon gives dates and amounts.
        {"18.09.2017;HOFER "
         "DANKT;18.09.2017;-33,87;EUR\n20.09.2017;Ueberweisung;20.09.2017;24,00;EUR\n",
         ';'},
        {"2025-01-31\tCaf\u00E9, Lyon\t1.200,50\n2025-02-28\tStudio\t350,75\n", '\t'},
        // Semicolons in the unquoted notes of a comma file.
        {"Date,Note,Amount\n2025-01-01,a;b,5\n2025-01-02,c;d,6\n", ','},
    };
    // The input is streamed as the failure message because the cases carry no names.
    for (const auto& c : cases) EXPECT_EQ(detectCsvSeparator(c.text), c.separator) << c.text;
}

// Once a separator is chosen, the other candidates are ordinary characters. Quotes protect the
// chosen one and are removed from the field.
TEST(CsvSeparator, SplitsOnlyOnTheChosenSeparator) {
    // The row ends in a carriage return and a line feed; neither may stay on the last field,
    // "d,e".
    EXPECT_EQ(parseCsv("a;\"b;c\";d,e\r\n", ';'), (Rows{{"a", "b;c", "d,e"}}));
    EXPECT_EQ(parseCsv("a\tb c\t\"d\te\"\n", '\t'), (Rows{{"a", "b c", "d\te"}}));
    // With no second argument the comma is used, so the semicolon stays inside the first field.
    EXPECT_EQ(parseCsv("a;b,c\n"), (Rows{{"a;b", "c"}}));
}

// ---- Layout: title lines, header, date order ------------------------------------

TEST(ImportLayout, TitleLinesAboveTheHeader) {
    // The title sentence contains a comma and therefore arrives as two cells. A title row is not
    // simply a row with one cell: here it is 2 cells above a table that is 3 wide.
    EXPECT_EQ(countTitleRows({{"Statement for account 4321", " 2025"},
                              {"Date", "Note", "Amount"},
                              {"2025-01-01", "x", "5"},
                              {"2025-01-02", "y", "6"}}),
              1u);
    // Widths run 1, 2, 4, 4. The second row is wider than the first but still narrower than the
    // table, so both count as titles and the header is row 2.
    EXPECT_EQ(countTitleRows({{"Konto"},
                              {"IBAN", "DE12"},
                              {"Datum", "Text", "Betrag", "Saldo"},
                              {"01.01.2025", "x", "5", "10"}}),
              2u);
    // A header as wide as the data, and data alone, have none.
    EXPECT_EQ(countTitleRows({{"Date", "Amount"}, {"2025-01-01", "5"}}), 0u);
    // Later rows leave their last cell empty. The first row, with all cells filled, must not be
    // taken for something other than data because of that.
    EXPECT_EQ(countTitleRows(
                  {{"2025-01-01", "5", "x"}, {"2025-01-02", "6", ""}, {"2025-01-03", "7", ""}}),
              0u);
    // No rows at all is valid input and gives zero.
    EXPECT_EQ(countTitleRows({}), 0u);
}

TEST(ImportLayout, HeaderWithoutEnglishWords) {
    const Rows german = {{"Buchungstag", "Verwendungszweck", "Betrag"},
                         {"03.04.2025", "Miete", "1.234,56"},
                         {"04.04.2025", "Strom", "80,00"},
                         {"05.04.2025", "Gas", "45,10"},
                         {"06.04.2025", "Wasser", "20,00"}};
    // The first three values are the date, amount and note columns, in that order and counted from
    // 0, and the last says whether the first row is a header. Here the amount is in column 2 and
    // the note in column 1.
    EXPECT_EQ(guessImportColumns(german), (ImportColumns{0, 2, 1, true}));
    // A first row of data stays data.
    const Rows data = {{"2025-01-01", "5", "x"}, {"2025-01-02", "6", "y"}};
    // The header flag matters to the import, because a data row mistaken for a header would drop a
    // payment without a word.
    EXPECT_FALSE(guessImportColumns(data).hasHeader);
}

// One row with a number above 12 settles the order for the whole column: 13/04/2025 can only be
// day first, so 03/04/2025 above it becomes 3 April as well.
TEST(ImportLayout, DateOrderIsDecidedPerColumn) {
    // Wraps each date in a row of its own, so that the lists below read as one column.
    const auto order = [](std::vector<std::string> dates) {
        Rows rows;
        for (auto& d : dates) rows.push_back({d});
        return detectDateOrder(rows, 0, 0);
    };
    // No number exceeds 12 and slashes give no hint, so the US order is the default.
    EXPECT_EQ(order({"03/04/2025", "03/11/2025"}), DateOrder::monthFirst);
    EXPECT_EQ(order({"03/04/2025", "03/13/2025"}), DateOrder::monthFirst);
    EXPECT_EQ(order({"03/04/2025", "13/04/2025"}), DateOrder::dayFirst);
    EXPECT_EQ(order({"03.04.2025", "04.04.2025"}), DateOrder::dayFirst);  // dots, no hint
    // Each row can be read in only one order, and the two contradict each other. No order fits the
    // column, so every row has to be decided for itself.
    EXPECT_EQ(order({"13/04/2025", "04/13/2025"}), DateOrder::perRow);
    // A date with the year first and one with the month spelled out say nothing about the order,
    // which leaves the default.
    EXPECT_EQ(order({"2025-04-03", "Mar 4, 2025"}), DateOrder::monthFirst);
}

// ---- Rows ---------------------------------------------------------------------

TEST(ImportRows, LettersInAmounts) {
    // Letters are accepted only as a currency code of three capitals, before or after the number
    // and with or without a space. Signs, grouping and brackets are not letters.
    for (const char* clean : {"$1,234.56", "1.234,56 \xE2\x82\xAC", "USD 1 200", "1.234,56 EUR",
                              "EUR12", "(45.00)", "12"})
        EXPECT_FALSE(amountHasLetters(clean)) << clean;
    // Near misses of that rule: a capital O or a small l typed for a digit, a code in small
    // letters, one of four letters and one of two.
    for (const char* letters : {"12O", "12 abc", "n/a", "l00", "12 usd", "USDX 12", "12.00 CR"})
        EXPECT_TRUE(amountHasLetters(letters)) << letters;
}

// A flat copy of the candidate fields that the tests compare. Amounts are compared exactly, so an
// expected value must be the very double that parsing yields.
struct Row {
    std::string date;
    double amount;
    std::string note;
    bool duplicate;
    friend bool operator==(const Row&, const Row&) = default;
    // GoogleTest uses this to print rows in a failed match; without it the output would be raw
    // bytes.
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << r.date << " " << r.amount << " " << r.note << (r.duplicate ? " (dup)" : "");
    }
};

// Keeps the order of the candidates, which the ElementsAre checks rely on.
std::vector<Row> rowsOf(const ImportEvaluation& e) {
    std::vector<Row> out;
    for (const auto& c : e.candidates) out.push_back({c.date, c.amount, c.note, c.duplicate});
    return out;
}

// Joins the row number and the reason text, so one string checks both. Numbers count from 0 over
// the rows as passed in, header included: under a header the first data row is 1, without one it
// is 0.
std::vector<std::string> reasonsOf(const ImportEvaluation& e) {
    std::vector<std::string> out;
    for (const auto& s : e.skipped) out.push_back(std::to_string(s.row) + ": " + skipReasonText(s));
    return out;
}

// Ten data rows go in, and nine reasons and one payment come out, so no row may vanish unreported.
// The row with the note "empty" has only two cells, and its missing third cell must be reported as
// "No amount".
TEST(ImportRows, EachSkippedRowSaysWhy) {
    const Rows rows = {{"Date", "Note", "Amount"},
                       {"2025-02-30", "never", "100"},
                       {"2025-13-01", "month 13", "100"},
                       {"31/04/2025", "April 31st", "100"},
                       {"2025-03-01", "typo", "12O"},
                       {"2025-03-02", "empty"},
                       {"", "no date", "50"},
                       {"soon", "words", "50"},
                       {"2025-03-03", "refund", "-20"},
                       {"2025-03-03", "zero", "0,00"},
                       {"2024-02-29", "leap day", "75.25"}};
    // The empty last argument means that nothing was saved before, so no row can be a duplicate.
    const ImportEvaluation e = evaluateImport(rows, {0, 2, 1, true}, {});
    EXPECT_THAT(rowsOf(e), ElementsAre(Row{"2024-02-29", 75.25, "leap day", false}));
    // Impossible days are refused here, although parseDate rolls 2025-02-30 over to 2 March; an
    // import must not move a payment to another day. The message quotes the cell as it was
    // written, for instance 12O or 0,00.
    EXPECT_THAT(
        reasonsOf(e),
        ElementsAre("1: Impossible date \u201C2025-02-30\u201D",
                    "2: Impossible date \u201C2025-13-01\u201D",
                    "3: Impossible date \u201C31/04/2025\u201D",
                    "4: Letters in the amount \u201C12O\u201D", "5: No amount", "6: No date",
                    "7: Not a date: \u201Csoon\u201D", "8: Refund or zero amount \u201C-20\u201D",
                    "9: Refund or zero amount \u201C0,00\u201D"));
}

TEST(ImportRows, DayFirstColumnsReadEveryRowDayFirst) {
    const Rows rows = {
        {"03.04.2025", "1.234,56", "a"}, {"15.04.2025", "480,00", "b"}, {"1/5/25", "1", "c"}};
    // The row 1/5/25 would be 5 January in the US order. The dotted dates above it set the column
    // to day first, so it becomes 1 May, and the two-digit year becomes 2025.
    EXPECT_THAT(rowsOf(evaluateImport(rows, {0, 1, 2, false}, {})),
                ElementsAre(Row{"2025-04-03", 1234.56, "a", false},
                            Row{"2025-04-15", 480, "b", false}, Row{"2025-05-01", 1, "c", false}));
    // Without a hint, slashes keep the US reading.
    const Rows us = {{"03/04/2025", "$5.00"}, {"5/6/25", "$6.00"}};
    // A note column of -1 means there is none, and the note is left empty.
    EXPECT_THAT(rowsOf(evaluateImport(us, {0, 1, -1, false}, {})),
                ElementsAre(Row{"2025-03-04", 5, "", false}, Row{"2025-05-06", 6, "", false}));
}

// A saved payment covers one equal row and is then used up. With one Deposit saved and two in the
// file, the first is a duplicate and the second is new; plain matching would drop both.
TEST(ImportRows, RowsImportedBeforeAreCountedNotMatched) {
    DataDocument doc;
    // Only the first element names std::tuple. That fixes the element type of the list, and the
    // second pair of braces is converted to it.
    for (const auto& [date, amount, note] :
         {std::tuple{"2025-03-04", 1234.56, "Acme"}, {"2025-03-14", 50.0, "Deposit"}}) {
        Payment p;
        p.date = date;
        p.amount = amount;
        p.note = note;
        doc.payments.push_back(p);
    }
    const Rows rows = {
        {"2025-03-04", "$1,234.56", " Acme "},  // the same payment, spaces aside
        {"2025-03-04", "1234.56", "Acme Ltd"},  // another note
        {"2025-03-05", "10", "Coffee"},
        {"2025-03-05", "10.00", "Coffee"},  // equal rows of a new file: both new
        {"2025-03-14", "50", "Deposit"},    // one saved, two in the file: the second is new
        {"2025-03-14", "50.00", "Deposit"}};
    // paymentCounts turns the saved payments into the form that evaluateImport compares rows with.
    // Duplicates stay among the candidates and are only flagged, so the result still has all six
    // rows.
    const ImportEvaluation e = evaluateImport(rows, {0, 1, 2, false}, paymentCounts(doc));
    EXPECT_THAT(rowsOf(e), ElementsAre(Row{"2025-03-04", 1234.56, "Acme", true},
                                       Row{"2025-03-04", 1234.56, "Acme Ltd", false},
                                       Row{"2025-03-05", 10, "Coffee", false},
                                       Row{"2025-03-05", 10, "Coffee", false},
                                       Row{"2025-03-14", 50, "Deposit", true},
                                       Row{"2025-03-14", 50, "Deposit", false}));
    // The Acme row and the first of the two Deposit rows.
    EXPECT_EQ(e.duplicates, 2u);
    // Nothing saved: nothing imported before, however often a row repeats.
    EXPECT_EQ(evaluateImport(rows, {0, 1, 2, false}, {}).duplicates, 0u);
}

// ---- Money in and money out ------------------------------------------------------

TEST(ImportAmounts, EachModeReadsMoneyIn) {
    // Every mode must end in a positive payment or a reason. With negativeIn, -250.00 becomes a
    // payment of 250 while 23.99 is money out, the reverse of the signed case.
    const struct {
        const char* name;
        Rows rows;
        // After the header flag come the mode, the money out column, the column of marks and the
        // mark that means money in. A column that a mode does not use is -1, as in the last case.
        ImportColumns columns;
        std::vector<Row> payments;
        // An empty money in cell is "Money out" if the column beside it has a value, and "No
        // amount" if both are blank. In the last case 12O carries a valid mark and is still
        // refused for its letters.
        std::vector<std::string> skipped;
    } cases[] = {
        {"signed, money in positive",
         {{"2025-01-02", "-33,87", "shop"}, {"2025-01-03", "24,00", "client"}},
         ImportColumns{0, 1, 2, false},
         {{"2025-01-03", 24, "client", false}},
         {"0: Refund or zero amount \u201C-33,87\u201D"}},
        {"card statement: money in negative",
         {{"2025-01-02", "23.99", "shop"},
          {"2025-01-03", "-250.00", "payment"},
          {"2025-01-04", "0", "fee waived"}},
         ImportColumns{0, 1, 2, false, AmountsMode::negativeIn},
         {{"2025-01-03", 250, "payment", false}},
         {"0: Money out \u201C23.99\u201D", "2: Refund or zero amount \u201C0\u201D"}},
        {"money in column, money out column beside it",
         {{"2025-01-02", "", "cafe", "3.45"},
          {"2025-01-03", "2,400.00", "invoice", ""},
          {"2025-01-04", "", "blank", ""},
          {"2025-01-05", "-5.00", "reversal", ""}},
         ImportColumns{0, 1, 2, false, AmountsMode::inColumn, 3},
         {{"2025-01-03", 2400, "invoice", false}},
         {"0: Money out \u201C3.45\u201D", "2: No amount",
          "3: Refund or zero amount \u201C-5.00\u201D"}},
        {"credit/debit marks, any case",
         {{"2025-01-02", "45.20", "tesco", "DR"},
          {"2025-01-03", "1,500.00", "acme", "Cr"},
          {"2025-01-04", "9", "x", ""},
          {"2025-01-05", "12O", "typo", "CR"}},
         ImportColumns{0, 1, 2, false, AmountsMode::indicator, -1, 3, "CR"},
         {{"2025-01-03", 1500, "acme", false}},
         {"0: Money out \u201C45.20\u201D", "2: No money in or out mark",
          "3: Letters in the amount \u201C12O\u201D"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportEvaluation e = evaluateImport(c.rows, c.columns, {});
        // Payments and reasons are checked without stopping, so a row that lands on the wrong side
        // shows up in both lists.
        EXPECT_EQ(rowsOf(e), c.payments);
        EXPECT_EQ(reasonsOf(e), c.skipped);
    }
    // Marks without the mark of money in: nothing can be read.
    const ImportColumns noMark{0, 1, 2, false, AmountsMode::indicator, -1, 3, " "};
    // A mark made only of a space counts as no mark, although the column of marks itself is set.
    EXPECT_FALSE(columnsComplete(noMark));
    // The row has a good date, a good amount and a mark, so the incomplete columns are the only
    // thing that keeps it out.
    EXPECT_TRUE(evaluateImport(Rows{{"2025-01-02", "5", "x", "C"}}, noMark, {}).candidates.empty());
}

// ---- Guesses ------------------------------------------------------------------------

TEST(ImportGuess, ColumnsAUserCanTrust) {
    // The balances agree with the amounts: 1.012,50 less 8,00 is 1.004,50, and 996.55 plus 2400.00
    // is 3396.55. Keep them consistent when editing a case, as a real statement would be.
    const struct {
        const char* name;
        Rows rows;
        // A note column of -1 is expected where the only other column holds digits, as with the
        // payee 004711. In the C/D case all rows say D, yet the mark for money in must come out as
        // C, which appears in none of them.
        ImportColumns guess;
    } cases[] = {
        {"a payee of digits before the amount",
         {{"Datum", "Empf\u00E4nger", "Betrag", "Saldo"},
          {"03.04.2025", "004711", "12,50", "1.012,50"},
          {"04.04.2025", "120034", "-8,00", "1.004,50"}},
         {0, 2, -1, true}},
        {"a balance before the amount, a value date before the booking date",
         {{"Valuta", "Buchungstag", "Saldo", "Umsatz", "Text"},
          {"04.04.2025", "03.04.2025", "1.012,50", "12,50", "Miete"},
          {"05.04.2025", "04.04.2025", "1.004,50", "-8,00", "Strom"}},
         {1, 3, 4, true}},
        {"Debit and Credit columns",
         {{"Date", "Description", "Debit", "Credit", "Balance"},
          {"2025-03-01", "Cafe", "3.45", "", "996.55"},
          {"2025-03-03", "Invoice 77", "", "2400.00", "3396.55"}},
         ImportColumns{0, 3, 1, true, AmountsMode::inColumn, 2}},
        {"unsigned amounts and C/D marks",
         {{"D\u00E1tum", "K\u00F6zlem\u00E9ny", "\u00D6sszeg", "T/J"},
          {"2025-03-01", "Bolt", "4500", "T"},
          {"2025-03-02", "Sz\u00E1mla 12", "120000", "J"}},
         {0, 2, 1, true}},  // T/J are not marks it knows: signed amounts
        {"C/D marks",
         {{"Date", "Details", "Amount", "Type"},
          {"03/02/2025", "Tesco", "45.20", "D"},
          {"05/02/2025", "Acme", "1500.00", "D"},
          {"07/02/2025", "Shell", "60.00", "D"}},
         ImportColumns{0, 2, 1, true, AmountsMode::indicator, -1, 3, "C"}},
        {"one row under a header in another language",
         {{"Datum zau\u010Dtov\u00E1n\u00ED", "Popis", "\u010C\u00E1stka"},
          {"03.03.2025", "Platba", "12 500,00"}},
         {0, 2, 1, true}},
        {"no header at all",
         {{"18.09.2017", "HOFER", "18.09.2017", "-33,87", "EUR"}},
         {0, 3, 1, false}},
    };
    // The rows start at the header or at the data, as title lines are the concern of
    // detectImportLayout.
    for (const auto& c : cases) EXPECT_EQ(guessImportColumns(c.rows), c.guess) << c.name;
}

TEST(ImportGuess, TitleLinesAboveAShortFile) {
    // The lines above outnumber the table: four rows have 2 cells and only three have 3. The most
    // common width would therefore pick the wrong rows, and one of the title lines even holds a
    // full date.
    const Rows rows = {{"Kontoauszug"},
                       {"Konto", "DE12 3456 7890"},
                       {"Zeitraum", "01.03.-31.03.2025"},
                       {"Inhaber", "Ada Muster"},
                       {"Erstellt", "01.04.2025"},
                       {"Datum", "Text", "Betrag"},
                       {"03.03.2025", "Honorar", "1.200,00"},
                       {"05.03.2025", "Lizenz", "99,00"}};
    const ImportLayout layout = detectImportLayout(rows);
    EXPECT_EQ(layout.titleRows, 5u);
    // The header flag refers to the first row after the titles, here row 5, and not to the first
    // row of the file.
    EXPECT_EQ(layout.columns, (ImportColumns{0, 2, 1, true}));
}

// A date column of -1 is not an error. Each row is still reported as skipped, so the user sees
// that two rows were left out.
TEST(ImportRows, NoColumnsSkipEverything) {
    const Rows rows = {{"2025-01-01", "5"}, {"2025-01-02", "6"}};
    const ImportEvaluation e = evaluateImport(rows, {-1, 1, -1, false}, {});
    EXPECT_TRUE(e.candidates.empty());
    EXPECT_EQ(e.skipped.size(), 2u);
}

}  // namespace
}  // namespace brightfold
