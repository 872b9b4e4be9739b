// CSV writing (the payments and incomes exports) and tolerant CSV reading for
// the payment import: rows, amounts and dates as banks, payment processors and
// spreadsheets write them, and a guess of which column holds what.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"

namespace brightfold {

using CsvRow = std::vector<std::string>;

// ---- Writing -------------------------------------------------------------

// The value, enclosed in double quotes (inner quotes doubled) when it holds a
// double quote, a comma, a line feed or a carriage return.
std::string csvField(std::string_view value);

// The header row and the data rows, fields joined by ",", rows by "\n", with
// a final "\n".
std::string toCsv(const CsvRow& header, const std::vector<CsvRow>& rows);

// Date, Amount, Source, Note: one row per payment by date (stable).
std::string paymentsCsv(const DataDocument& doc);

// Name, Amount, Billing, MRR, Status, Since, Ended: one row per income, with
// MRR and status as of `now`.
std::string incomesCsv(const DataDocument& doc, TimeMs now);

// ---- Reading -------------------------------------------------------------

// The rows of a CSV text. Quoted fields may hold separators, doubled quotes
// and line breaks; CR LF, LF and CR end rows; rows whose fields are all blank
// are dropped; fields are not trimmed. Any input gives a result: a leading
// UTF-8 byte-order mark is skipped, ill-formed UTF-8 bytes become U+FFFD, and
// an unclosed quote runs to the end of the text. The separator is an ASCII
// character other than a double quote or a line break (any other gives ",").
std::vector<CsvRow> parseCsv(std::string_view text, char separator = ',');

// The fields of one row as read by parseCsv, valid until the next row is read.
using CsvRowView = std::span<const std::string_view>;

// Reads the rows of a CSV text one at a time, exactly as parseCsv does, without
// copying a field unless it has to be unescaped or repaired. The text must
// outlive the reader.
class CsvRowReader {
public:
    explicit CsvRowReader(std::string_view text, char separator = ',');

    // The next row that is not blank, or nullopt at the end of the text.
    std::optional<CsvRowView> next();

    // How far the reader has come, as a share of the text (0..1).
    double progress() const;

private:
    struct Piece {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool unescaped = false;  // in scratch_, not in the text
    };
    bool readRow();
    std::size_t scanPlain(std::size_t pos) const;
    void readEscapedField(std::size_t& pos, std::size_t fieldStart, bool inQuotes);

    std::string repaired_;  // the text with ill-formed UTF-8 replaced, when needed
    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;
    char separator_ = ',';
    std::vector<Piece> pieces_;
    std::string scratch_;
    std::vector<std::string_view> fields_;
};

// Calls visit(CsvRowView) for every row parseCsv would return, in order.
template <class Visit>
void forEachCsvRow(std::string_view text, char separator, Visit&& visit) {
    CsvRowReader reader(text, separator);
    while (const std::optional<CsvRowView> row = reader.next()) visit(*row);
}

// An amount as written in a CSV field: "$1,234.56", "1.234,56 €", "(45.00)",
// "USD 1 200". NaN when the field holds no number.
double parseCsvAmount(std::string_view text);

// A day as written in a CSV field, as a local date string: ISO dates and
// date-times, d/m/y and m/d/y with "/" or ".", and written-out dates such as
// "Mar 4, 2025", "4 March 2025" or "Tue, 04 Mar 2025 10:00:00 GMT".
// nullopt when the field is no date.
std::optional<std::string> parseCsvDate(std::string_view text);

// Which columns (from 0, or -1) hold the date, amount and note of a payment,
// and whether the first row is a header.
struct CsvColumnGuess {
    int date = -1;
    int amount = -1;
    int note = -1;
    bool hasHeader = false;
    friend bool operator==(const CsvColumnGuess&, const CsvColumnGuess&) = default;
};

CsvColumnGuess guessCsvColumns(const std::vector<CsvRow>& rows);

// ---- General date reading --------------------------------------------------

// A date, and optionally a time and zone, read from free text.
struct WrittenDateTime {
    int year = 0;
    int month = 1;  // 1..12
    int day = 1;    // 1..31; may exceed the month's length (rolls over)
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::optional<int> offsetMinutes;  // east of UTC, when a zone was given
};

// Reads written-out English dates ("Mar 4, 2025", "4 March 2025",
// "March 4th 2025", "04-Mar-25", "Tuesday, March 4, 2025 10:00 PM"), numeric
// dates with a time ("2025/03/04 10:00", "03/04/2025 10:00 AM"), ISO 8601
// date-times and the forms of e-mail and JavaScript date texts ("Tue, 04 Mar
// 2025 10:00:00 GMT", "... GMT+0100 (Central European Time)"). nullopt for
// anything else, including text with words that are no part of a date.
std::optional<WrittenDateTime> parseWrittenDate(std::string_view text);

}  // namespace brightfold
