// CSV writing (the payments and incomes exports) and tolerant CSV reading for
// the payment import: rows, amounts and dates as banks, payment processors and
// spreadsheets write them, and a guess of which column holds what.
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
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

// The fields of one row as read by parseCsv.
using CsvRowView = std::span<const std::string_view>;

// A random-access iterator over the items an owner hands out by index.
template <class Owner, class Value>
class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    IndexIterator() = default;
    IndexIterator(const Owner* owner, std::size_t index) : owner_(owner), index_(index) {}
    Value operator*() const { return (*owner_)[index_]; }
    Value operator[](difference_type n) const { return *(*this + n); }
    IndexIterator& operator++() { return ++index_, *this; }
    IndexIterator operator++(int) { return IndexIterator(owner_, index_++); }
    IndexIterator& operator--() { return --index_, *this; }
    IndexIterator operator--(int) { return IndexIterator(owner_, index_--); }
    IndexIterator& operator+=(difference_type n) {
        return index_ += static_cast<std::size_t>(n), *this;
    }
    IndexIterator& operator-=(difference_type n) {
        return index_ -= static_cast<std::size_t>(n), *this;
    }
    friend IndexIterator operator+(IndexIterator i, difference_type n) { return i += n; }
    friend IndexIterator operator+(difference_type n, IndexIterator i) { return i += n; }
    friend IndexIterator operator-(IndexIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
        return a.index_ == b.index_;
    }
    friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) {
        return a.index_ <=> b.index_;
    }

private:
    const Owner* owner_ = nullptr;
    std::size_t index_ = 0;
};

// The rows of a CSV text kept together: the fields' bytes one after another in
// one buffer and where each ends in another, so a file of a million rows costs
// a handful of allocations and about its own size in memory.
class CsvTable {
public:
    // One row of the table; valid while the table lives (moving it keeps the
    // row valid).
    class Row {
    public:
        using Iterator = IndexIterator<Row, std::string_view>;
        Row(const CsvTable* table, std::size_t first, std::size_t count)
            : table_(table), first_(first), count_(count) {}
        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::string_view operator[](std::size_t i) const { return table_->field(first_ + i); }
        std::string_view front() const { return (*this)[0]; }
        Iterator begin() const { return Iterator(this, 0); }
        Iterator end() const { return Iterator(this, count_); }

    private:
        const CsvTable* table_;
        std::size_t first_;
        std::size_t count_;
    };
    using Iterator = IndexIterator<CsvTable, Row>;

    CsvTable() = default;
    // Rows built in code, such as a table a test lays out.
    CsvTable(const std::vector<CsvRow>& rows);  // NOLINT(google-explicit-constructor)
    CsvTable(std::initializer_list<CsvRow> rows) : CsvTable(std::vector<CsvRow>(rows)) {}

    std::size_t size() const { return rowStarts_.size() - 1; }
    bool empty() const { return size() == 0; }
    Row operator[](std::size_t row) const {
        return Row(this, rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]);
    }
    Row front() const { return (*this)[0]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // Drops the first `count` rows (at most all of them).
    void eraseFront(std::size_t count);
    // The rows as strings, for code that edits or writes them.
    std::vector<CsvRow> toRows() const;

    friend bool operator==(const CsvTable& a, const CsvTable& b);

private:
    friend CsvTable parseCsv(std::string_view text, char separator);

    std::string_view field(std::size_t i) const {
        return std::string_view(bytes_.get() + bounds_[i], bounds_[i + 1] - bounds_[i]);
    }

    std::unique_ptr<char[]> bytes_;
    std::vector<std::size_t> bounds_{0};     // field i is bytes_[bounds_[i], bounds_[i + 1])
    std::vector<std::size_t> rowStarts_{0};  // row r is fields [rowStarts_[r], rowStarts_[r + 1])
};

// The rows of a CSV text. Quoted fields may hold separators, doubled quotes
// and line breaks; CR LF, LF and CR end rows; rows whose fields are all blank
// are dropped; fields are not trimmed. Any input gives a result: a leading
// UTF-8 byte-order mark is skipped, ill-formed UTF-8 bytes become U+FFFD, and
// an unclosed quote runs to the end of the text. The separator is an ASCII
// character other than a double quote or a line break (any other gives ",").
CsvTable parseCsv(std::string_view text, char separator = ',');

// Reads the rows of a CSV text one at a time, exactly as parseCsv does, without
// copying a field unless it has to be unescaped or repaired. The text must
// outlive the reader, and a row's views the next call.
class CsvRowReader {
public:
    explicit CsvRowReader(std::string_view text, char separator = ',');

    // The next row that is not blank, or nullopt at the end of the text.
    std::optional<CsvRowView> next();

    // How far the reader has come, as a share of the text (0..1).
    double progress() const;

private:
    friend CsvTable parseCsv(std::string_view text, char separator);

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

CsvColumnGuess guessCsvColumns(const CsvTable& rows);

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
