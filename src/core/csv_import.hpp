// The payment import's reading of a parsed CSV file: where the data starts,
// which columns hold what, and, for the user's choice of columns, which rows
// become payments, which are skipped and why, and which were imported before.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/csv.hpp"
#include "core/document.hpp"

namespace brightfold {

// The number of title lines above the header: leading rows (at most 10) with
// fewer filled fields than most of the first rows, and at most half as many
// or at most two, such as a bank's "Statement for account 4321, 2025" or
// "Account;DE12 3456" lines.
std::size_t countTitleRows(const CsvTable& rows);

// How the numeric dates of a column are ordered. The column decides, not
// each row: one "13.04.2025" makes every "03.04.2025" of it the 3rd of April.
enum class DateOrder {
    monthFirst,  // some first number is above 12 nowhere; the US reading
    dayFirst,    // a first number above 12 somewhere, or dots with no hint
    perRow,      // both kinds occur: each row decides on its own
};
DateOrder detectDateOrder(const CsvTable& rows, std::size_t firstRow, int column);

// How a file tells money in from money out.
enum class AmountsMode {
    positiveIn,  // signed amounts, money in positive
    negativeIn,  // signed amounts, money in negative (card statements)
    inColumn,    // a column of money in (and perhaps one of money out)
    indicator,   // unsigned amounts and a column marking each as in or out
};

// "positiveIn", "negativeIn", "inColumn", "indicator", and back.
std::string_view amountsModeLabel(AmountsMode mode);
std::optional<AmountsMode> amountsModeFromLabel(std::string_view label);

// What the user picked in the dialog.
struct ImportColumns {
    int date = -1;
    int amount = -1;  // the amounts; the money-in column for inColumn
    int note = -1;    // -1: no note
    bool hasHeader = false;
    AmountsMode amounts = AmountsMode::positiveIn;
    int moneyOut = -1;   // inColumn: the money-out column, read only to tell why a row is left out
    int indicator = -1;  // indicator: the column of marks
    std::string inMark{};  // indicator: the mark of money in ("C", "CR", "H"), case aside
    friend bool operator==(const ImportColumns&, const ImportColumns&) = default;
};

// Whether the columns the mode needs are chosen.
bool columnsComplete(const ImportColumns& columns);

// The column choices a file's rows suggest (the title lines already left
// out). The first row is the header when the rows below it read as dates and
// amounts in the guessed columns and it does not, whatever its language; a
// file of one or two rows is read both ways. The amount is a column whose
// fields all read as amounts to the import (no letters, no dates), preferring
// a header that means amount or money in and never a balance, a column of
// money out or a column of names; a column of money in beside one of money
// out, or a column of credit/debit marks beside unsigned amounts, sets the
// mode. The date prefers a booking date to a value date.
ImportColumns guessImportColumns(const CsvTable& rows);

// Where the data starts and what its columns hold: the title lines of
// countTitleRows, or, when that leaves no guess of a date and an amount, the
// fewest leading rows (at most 10) whose leaving out gives one.
struct ImportLayout {
    std::size_t titleRows = 0;
    ImportColumns columns;
};
ImportLayout detectImportLayout(const CsvTable& rows);

// What names a bank's file layout, so that the choices made for one of its
// files can be offered for the next: the header's fields, trimmed and joined
// by the separator, or for a file without a header what its columns hold
// ("no header: date;text;amount"). Empty when longer than 1,000 bytes.
std::string importLayoutKey(const CsvTable& rows, const ImportColumns& guess, char separator);

// True when the import reads the field as an amount: digits with the usual
// marks, a sign, a currency symbol or code, and nothing that makes it a date,
// a time or a word.
bool isImportAmount(std::string_view field);

enum class SkipReason {
    noDate,
    notADate,
    impossibleDate,
    noAmount,
    lettersInAmount,
    notAnAmount,
    notPositive,
    moneyOut,
    noMark,
};

struct ImportCandidate {
    std::size_t row = 0;  // index into the parsed rows
    std::string date;     // local date string
    double amount = 0;
    std::string note;
    bool duplicate = false;  // imported before (markImportedBefore)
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

// How many payments of the document share each identity.
using PaymentCounts = std::unordered_map<std::string, std::size_t>;
PaymentCounts paymentCounts(const DataDocument& doc);

// Marks the candidates imported before: a candidate is while the document
// holds more payments like it than the candidates before it; two equal
// payments of one new file are both new. Returns how many are marked.
std::size_t markImportedBefore(std::vector<ImportCandidate>& candidates,
                               const PaymentCounts& existing);

// Reads every data row with the chosen columns. Without the columns the mode
// needs every row is skipped.
ImportEvaluation evaluateImport(const CsvTable& rows, const ImportColumns& columns,
                                const PaymentCounts& existing);

// The reason in words, with the field where it helps:
// "Impossible date “2025-02-31”".
std::string skipReasonText(const ImportSkip& skip);

// True when the amount field holds letters beyond a currency code: "12,5O",
// "12 abc". "USD 1 200", "1.234,56 EUR" and "€12" hold none.
bool amountHasLetters(std::string_view field);

}  // namespace brightfold
