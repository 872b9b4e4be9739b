// Reading the rows of a CSV text: one pass over the bytes, fields handed out
// as views into the text, and a copy made only for a field that must be
// unescaped (doubled quotes, text around a quoted part).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/csv.hpp"
#include "core/format.hpp"
#include "core/format_utf8.hpp"

namespace brightfold {

namespace {

bool isBlankField(std::string_view field) {
    // Most fields start with a visible ASCII character: decide those at once.
    if (!field.empty()) {
        const auto first = static_cast<unsigned char>(field.front());
        if (first > 0x20 && first < 0x7F) return false;
    }
    return trimText(field).empty();
}

bool usableSeparator(char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '"' && c != '\n' && c != '\r';
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Bit 7 of every byte of `word` equal to the byte in `pattern`; exact for the
// lowest such byte, which is all the scan needs.
constexpr std::uint64_t bytesEqual(std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t v = word ^ pattern;
    return (v - kOnes) & ~v & kHighs;
}

}  // namespace

CsvRowReader::CsvRowReader(std::string_view text, char separator)
    : separator_(usableSeparator(separator) ? separator : ',') {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    // Fields must be valid UTF-8 to be stored and shown; the replacement keeps
    // every ASCII byte, so quotes, separators and line breaks stay in place.
    if (!isValidUtf8(text)) {
        repaired_ = sanitizeUtf8(text);
        text = repaired_;
    }
    text_ = text;
}

// The position of the next quote, separator or line break at or after `pos`,
// or the end of the text. Eight bytes at a time.
std::size_t CsvRowReader::scanPlain(std::size_t pos) const {
    const char* const data = text_.data();
    const std::size_t n = text_.size();
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t quotes = kOnes * static_cast<unsigned char>('"');
        const std::uint64_t separators = kOnes * static_cast<unsigned char>(separator_);
        const std::uint64_t feeds = kOnes * static_cast<unsigned char>('\n');
        const std::uint64_t returns = kOnes * static_cast<unsigned char>('\r');
        while (pos + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            const std::uint64_t hits = bytesEqual(word, quotes) | bytesEqual(word, separators) |
                                       bytesEqual(word, feeds) | bytesEqual(word, returns);
            if (hits != 0) return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            pos += 8;
        }
    }
    for (; pos < n; ++pos) {
        const char c = data[pos];
        if (c == '"' || c == separator_ || c == '\n' || c == '\r') return pos;
    }
    return n;
}

// A field that needs unescaping, read from its first byte into scratch_. On
// return `pos` is at the separator or line break after it, or the end.
void CsvRowReader::readEscapedField(std::size_t& pos, std::size_t fieldStart, bool inQuotes) {
    const std::size_t n = text_.size();
    const std::size_t begin = scratch_.size();
    std::size_t i = fieldStart;
    while (i < n) {
        if (inQuotes) {
            const std::size_t quote = text_.find('"', i);
            if (quote == std::string_view::npos) {
                scratch_.append(text_.substr(i));  // an unclosed quote runs to the end
                i = n;
                break;
            }
            scratch_.append(text_.substr(i, quote - i));
            if (quote + 1 < n && text_[quote + 1] == '"') {
                scratch_ += '"';
                i = quote + 2;
            } else {
                inQuotes = false;
                i = quote + 1;
            }
            continue;
        }
        const std::size_t j = scanPlain(i);
        scratch_.append(text_.substr(i, j - i));
        i = j;
        if (j == n || text_[j] != '"') break;
        inQuotes = true;
        ++i;
    }
    pieces_.push_back(Piece{begin, scratch_.size() - begin, true});
    pos = i;
}

// Reads one row (blank or not) into pieces_; false once the text is used up.
bool CsvRowReader::readRow() {
    if (done_) return false;
    pieces_.clear();
    scratch_.clear();
    const char* const data = text_.data();
    const std::size_t n = text_.size();
    std::size_t pos = pos_;
    for (;;) {
        if (pos < n && data[pos] == '"') {
            // A quoted field: whole when its closing quote is followed by the end
            // of the field and it holds no doubled quote.
            const std::size_t quote = text_.find('"', pos + 1);
            if (quote == std::string_view::npos) {
                pieces_.push_back(Piece{pos + 1, n - pos - 1, false});
                pos = n;
            } else {
                const std::size_t after = quote + 1;
                const char next = after < n ? data[after] : '\n';
                if (next == separator_ || next == '\n' || next == '\r') {
                    pieces_.push_back(Piece{pos + 1, quote - pos - 1, false});
                    pos = after;
                } else {
                    readEscapedField(pos, pos + 1, true);
                }
            }
        } else {
            const std::size_t end = scanPlain(pos);
            if (end < n && data[end] == '"') {
                readEscapedField(pos, pos, false);
            } else {
                pieces_.push_back(Piece{pos, end - pos, false});
                pos = end;
            }
        }
        if (pos >= n) {
            done_ = true;
            break;
        }
        const char c = data[pos++];
        if (c == separator_) continue;
        if (c == '\r' && pos < n && data[pos] == '\n') ++pos;
        break;
    }
    pos_ = pos;
    return true;
}

std::optional<CsvRowView> CsvRowReader::next() {
    while (readRow()) {
        fields_.clear();
        bool blank = true;
        for (const Piece& piece : pieces_) {
            const char* base = piece.unescaped ? scratch_.data() : text_.data();
            const std::string_view field(base + piece.begin, piece.size);
            if (blank && !isBlankField(field)) blank = false;
            fields_.push_back(field);
        }
        if (!blank) return CsvRowView(fields_);
    }
    return std::nullopt;
}

double CsvRowReader::progress() const {
    return text_.empty() ? 1.0 : static_cast<double>(pos_) / static_cast<double>(text_.size());
}

CsvTable parseCsv(std::string_view text, char separator) {
    CsvTable table;
    CsvRowReader reader(text, separator);
    // Counting first sizes the lists once: growing them would copy and touch
    // about twice their memory, which costs more than reading the text twice.
    std::size_t rows = 0, fields = 0;
    for (CsvRowReader counter(reader.text_, reader.separator_); const auto row = counter.next();
         ++rows)
        fields += row->size();
    table.rowStarts_.reserve(rows + 1);
    table.bounds_.reserve(fields + 1);
    // The fields never take more room than the text they are read from.
    table.bytes_ = std::make_unique_for_overwrite<char[]>(reader.text_.size());
    char* const bytes = table.bytes_.get();
    std::size_t used = 0;
    while (const std::optional<CsvRowView> row = reader.next()) {
        for (const std::string_view field : *row) {
            if (!field.empty()) std::memcpy(bytes + used, field.data(), field.size());
            used += field.size();
            table.bounds_.push_back(used);
        }
        table.rowStarts_.push_back(table.bounds_.size() - 1);
    }
    return table;
}

CsvTable::CsvTable(const std::vector<CsvRow>& rows) {
    std::size_t total = 0;
    for (const CsvRow& row : rows)
        for (const std::string& field : row) total += field.size();
    bytes_ = std::make_unique_for_overwrite<char[]>(total);
    std::size_t used = 0;
    for (const CsvRow& row : rows) {
        for (const std::string& field : row) {
            if (!field.empty()) std::memcpy(bytes_.get() + used, field.data(), field.size());
            used += field.size();
            bounds_.push_back(used);
        }
        rowStarts_.push_back(bounds_.size() - 1);
    }
}

void CsvTable::eraseFront(std::size_t count) {
    count = std::min(count, size());
    rowStarts_.erase(rowStarts_.begin(), rowStarts_.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<CsvRow> CsvTable::toRows() const {
    std::vector<CsvRow> rows;
    rows.reserve(size());
    for (const Row row : *this) rows.emplace_back(row.begin(), row.end());
    return rows;
}

bool operator==(const CsvTable& a, const CsvTable& b) {
    return std::ranges::equal(
        a, b, [](CsvTable::Row x, CsvTable::Row y) { return std::ranges::equal(x, y); });
}

}  // namespace brightfold
