// Reading files as people have them: text encodings, separators, title lines,
// day-first dates, rows that must be skipped and rows imported before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/csv.hpp"
#include "core/csv_dialect.hpp"
#include "core/csv_import.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {
namespace {

using Rows = std::vector<CsvRow>;
using ::testing::ElementsAre;

// ---- Encodings ---------------------------------------------------------------

TEST(TextEncoding, MarksAndFallback) {
    const struct {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    } cases[] = {
        {"Date,Amount\n", TextEncoding::utf8, "Date,Amount\n"},
        {"\xEF\xBB\xBF" "Caf\xC3\xA9", TextEncoding::utf8, "Caf\xC3\xA9"},
        {std::string("\xFF\xFE" "C\0a\0f\0\xE9\0", 10), TextEncoding::utf16le, "Caf\xC3\xA9"},
        // A pair of surrogates: U+1F600 in big-endian order.
        {std::string("\xFE\xFF" "\0a\xD8\x3D\xDE\x00", 8), TextEncoding::utf16be, "a\xF0\x9F\x98\x80"},
        // A lone surrogate and a dangling last byte become replacement characters.
        {std::string("\xFF\xFE" "\x3D\xD8" "a\0" "b", 7), TextEncoding::utf16le, "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        // Not UTF-8 without a mark: Windows-1252 (0x80 is the euro sign, 0x84 a low quote).
        {"\xDC" "berweisung \x80" "5 \x84" "x\x93", TextEncoding::windows1252,
         "\xC3\x9C" "berweisung \xE2\x82\xAC" "5 \xE2\x80\x9E" "x\xE2\x80\x9C"},
    };
    for (const auto& c : cases) {
        auto decoded = decodeText(c.bytes);
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(decoded.value().encoding, c.encoding) << c.text;
        EXPECT_EQ(decoded.value().text, c.text);
    }
}

TEST(TextEncoding, BinaryFilesAreRefused) {
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const std::string zip("PK\x03\x04\x14\0\x08\0\x08\0", 10);
    const std::string controls(200, '\x01');
    for (const std::string& bytes : {png, zip, controls}) {
        auto decoded = decodeText(bytes);
        ASSERT_FALSE(decoded);
        EXPECT_THAT(decoded.error(), ::testing::HasSubstr("isn't text"));
    }
}

// ---- Separators --------------------------------------------------------------

TEST(CsvSeparator, DetectedOnTheFirstRowsOutsideQuotes) {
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
    };
    for (const auto& c : cases) EXPECT_EQ(detectCsvSeparator(c.text), c.separator) << c.text;
}

TEST(CsvSeparator, SplitsOnlyOnTheChosenSeparator) {
    EXPECT_EQ(parseCsv("a;\"b;c\";d,e\r\n", ';'), (Rows{{"a", "b;c", "d,e"}}));
    EXPECT_EQ(parseCsv("a\tb c\t\"d\te\"\n", '\t'), (Rows{{"a", "b c", "d\te"}}));
    EXPECT_EQ(parseCsv("a;b,c\n"), (Rows{{"a;b", "c"}}));
}

// ---- Layout: title lines, header, date order ------------------------------------

TEST(ImportLayout, TitleLinesAboveTheHeader) {
    EXPECT_EQ(countTitleRows({{"Statement for account 4321", " 2025"}, {"Date", "Note", "Amount"},
                              {"2025-01-01", "x", "5"}, {"2025-01-02", "y", "6"}}),
              1u);
    EXPECT_EQ(countTitleRows({{"Konto"}, {"IBAN", "DE12"}, {"Datum", "Text", "Betrag", "Saldo"},
                              {"01.01.2025", "x", "5", "10"}}),
              2u);
    // A header as wide as the data, and data alone, have none.
    EXPECT_EQ(countTitleRows({{"Date", "Amount"}, {"2025-01-01", "5"}}), 0u);
    EXPECT_EQ(countTitleRows({{"2025-01-01", "5", "x"}, {"2025-01-02", "6", ""}, {"2025-01-03", "7", ""}}), 0u);
    EXPECT_EQ(countTitleRows({}), 0u);
}

TEST(ImportLayout, HeaderWithoutEnglishWords) {
    const Rows german = {{"Buchungstag", "Verwendungszweck", "Betrag"},
                         {"03.04.2025", "Miete", "1.234,56"},
                         {"04.04.2025", "Strom", "80,00"},
                         {"05.04.2025", "Gas", "45,10"},
                         {"06.04.2025", "Wasser", "20,00"}};
    const CsvColumnGuess guess = guessImportColumns(german);
    EXPECT_EQ(guess, (CsvColumnGuess{0, 2, 1, true}));
    // A first row of data stays data.
    const Rows data = {{"2025-01-01", "5", "x"}, {"2025-01-02", "6", "y"}};
    EXPECT_FALSE(guessImportColumns(data).hasHeader);
}

TEST(ImportLayout, DateOrderIsDecidedPerColumn) {
    const auto order = [](std::vector<std::string> dates) {
        Rows rows;
        for (auto& d : dates) rows.push_back({d});
        return detectDateOrder(rows, 0, 0);
    };
    EXPECT_EQ(order({"03/04/2025", "03/11/2025"}), DateOrder::monthFirst);
    EXPECT_EQ(order({"03/04/2025", "03/13/2025"}), DateOrder::monthFirst);
    EXPECT_EQ(order({"03/04/2025", "13/04/2025"}), DateOrder::dayFirst);
    EXPECT_EQ(order({"03.04.2025", "04.04.2025"}), DateOrder::dayFirst);  // dots, no hint
    EXPECT_EQ(order({"13/04/2025", "04/13/2025"}), DateOrder::perRow);
    EXPECT_EQ(order({"2025-04-03", "Mar 4, 2025"}), DateOrder::monthFirst);
}

// ---- Rows ---------------------------------------------------------------------

TEST(ImportRows, LettersInAmounts) {
    for (const char* clean : {"$1,234.56", "1.234,56 \xE2\x82\xAC", "USD 1 200", "1.234,56 EUR", "EUR12", "(45.00)", "12"})
        EXPECT_FALSE(amountHasLetters(clean)) << clean;
    for (const char* letters : {"12O", "12 abc", "n/a", "l00", "12 usd", "USDX 12", "12.00 CR"})
        EXPECT_TRUE(amountHasLetters(letters)) << letters;
}

struct Row {
    std::string date;
    double amount;
    std::string note;
    bool duplicate;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Row& r) {
        return os << r.date << " " << r.amount << " " << r.note << (r.duplicate ? " (dup)" : "");
    }
};

std::vector<Row> rowsOf(const ImportEvaluation& e) {
    std::vector<Row> out;
    for (const auto& c : e.candidates) out.push_back({c.date, c.amount, c.note, c.duplicate});
    return out;
}

std::vector<std::string> reasonsOf(const ImportEvaluation& e) {
    std::vector<std::string> out;
    for (const auto& s : e.skipped) out.push_back(std::to_string(s.row) + ": " + skipReasonText(s));
    return out;
}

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
    const ImportEvaluation e = evaluateImport(rows, {0, 2, 1, true}, {});
    EXPECT_THAT(rowsOf(e), ElementsAre(Row{"2024-02-29", 75.25, "leap day", false}));
    EXPECT_THAT(reasonsOf(e), ElementsAre("1: Impossible date \u201C2025-02-30\u201D",
                                          "2: Impossible date \u201C2025-13-01\u201D",
                                          "3: Impossible date \u201C31/04/2025\u201D",
                                          "4: Letters in the amount \u201C12O\u201D", "5: No amount", "6: No date",
                                          "7: Not a date: \u201Csoon\u201D",
                                          "8: Refund or zero amount \u201C-20\u201D",
                                          "9: Refund or zero amount \u201C0,00\u201D"));
}

TEST(ImportRows, DayFirstColumnsReadEveryRowDayFirst) {
    const Rows rows = {{"03.04.2025", "1.234,56", "a"}, {"15.04.2025", "480,00", "b"}, {"1/5/25", "1", "c"}};
    EXPECT_THAT(rowsOf(evaluateImport(rows, {0, 1, 2, false}, {})),
                ElementsAre(Row{"2025-04-03", 1234.56, "a", false}, Row{"2025-04-15", 480, "b", false},
                            Row{"2025-05-01", 1, "c", false}));
    // Without a hint, slashes keep the US reading.
    const Rows us = {{"03/04/2025", "$5.00"}, {"5/6/25", "$6.00"}};
    EXPECT_THAT(rowsOf(evaluateImport(us, {0, 1, -1, false}, {})),
                ElementsAre(Row{"2025-03-04", 5, "", false}, Row{"2025-05-06", 6, "", false}));
}

TEST(ImportRows, RowsImportedBeforeAreMarked) {
    DataDocument doc;
    Payment before;
    before.date = "2025-03-04";
    before.amount = 1234.56;
    before.note = "Acme";
    doc.payments.push_back(before);
    const Rows rows = {{"2025-03-04", "$1,234.56", " Acme "},  // the same payment, spaces aside
                       {"2025-03-04", "1234.56", "Acme Ltd"},  // another note
                       {"2025-03-05", "10", "Coffee"},
                       {"2025-03-05", "10.00", "Coffee"}};  // the same as the row above
    const ImportEvaluation e = evaluateImport(rows, {0, 1, 2, false}, paymentKeys(doc));
    EXPECT_THAT(rowsOf(e), ElementsAre(Row{"2025-03-04", 1234.56, "Acme", true},
                                       Row{"2025-03-04", 1234.56, "Acme Ltd", false},
                                       Row{"2025-03-05", 10, "Coffee", false}, Row{"2025-03-05", 10, "Coffee", true}));
    EXPECT_EQ(e.duplicates, 2u);
}

TEST(ImportRows, NoColumnsSkipEverything) {
    const Rows rows = {{"2025-01-01", "5"}, {"2025-01-02", "6"}};
    const ImportEvaluation e = evaluateImport(rows, {-1, 1, -1, false}, {});
    EXPECT_TRUE(e.candidates.empty());
    EXPECT_EQ(e.skipped.size(), 2u);
}

}  // namespace
}  // namespace brightfold
