// The payment import's reading of a parsed CSV file: where the data starts,
// which columns hold what, and, for the user's choice of columns, which rows
// become payments, which are skipped and why, and which were imported before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/csv.hpp"
#include "core/document.hpp"

namespace brightfold {

// The number of title lines above the header: leading rows (at most 10) with
// fewer filled fields than most of the first rows, and at most half as many
// or at most two, such as a bank's "Statement for account 4321, 2025" or
// "Account;DE12 3456" lines.
std::size_t countTitleRows(const CsvTable& rows);

// guessCsvColumns, and a first row that is neither a date nor an amount in
// the guessed columns while the rows below are is taken for a header even
// without English header words ("Buchungstag;Verwendungszweck;Betrag").
CsvColumnGuess guessImportColumns(const CsvTable& rows);

// How the numeric dates of a column are ordered. The column decides, not
// each row: one "13.04.2025" makes every "03.04.2025" of it the 3rd of April.
enum class DateOrder {
    monthFirst,  // some first number is above 12 nowhere; the US reading
    dayFirst,    // a first number above 12 somewhere, or dots with no hint
    perRow,      // both kinds occur: each row decides on its own
};
DateOrder detectDateOrder(const CsvTable& rows, std::size_t firstRow, int column);

// What the user picked in the dialog.
struct ImportColumns {
    int date = -1;
    int amount = -1;
    int note = -1;  // -1: no note
    bool hasHeader = false;
};

enum class SkipReason { noDate, notADate, impossibleDate, noAmount, lettersInAmount, notAnAmount, notPositive };

struct ImportCandidate {
    std::size_t row = 0;  // index into the parsed rows
    std::string date;     // local date string
    double amount = 0;
    std::string note;
    bool duplicate = false;  // already in the document or earlier in the file
};

struct ImportSkip {
    std::size_t row = 0;
    SkipReason reason = SkipReason::noDate;
    std::string field;  // the offending field, trimmed
};

struct ImportEvaluation {
    std::vector<ImportCandidate> candidates;  // in file order, duplicates marked
    std::vector<ImportSkip> skipped;
    std::size_t duplicates = 0;
};

// The identity of a payment for re-import detection: date, amount and note.
std::string paymentKey(std::string_view date, double amount, std::string_view note);
std::unordered_set<std::string> paymentKeys(const DataDocument& doc);

// Reads every data row with the chosen columns. Without a date or amount
// column every row is skipped.
ImportEvaluation evaluateImport(const CsvTable& rows, const ImportColumns& columns,
                                const std::unordered_set<std::string>& existing);

// The reason in words, with the field where it helps:
// "Impossible date “2025-02-31”".
std::string skipReasonText(const ImportSkip& skip);

// True when the amount field holds letters beyond a currency code: "12,5O",
// "12 abc". "USD 1 200", "1.234,56 EUR" and "€12" hold none.
bool amountHasLetters(std::string_view field);

}  // namespace brightfold
