#include "core/csv_dialect.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "core/csv.hpp"
#include "core/csv_import.hpp"

namespace brightfold {

namespace {

constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
constexpr std::size_t kSampleRows = 20;
constexpr std::size_t kSampleBytes = 256 * 1024;

bool readsAsDateOrAmount(std::string_view field) {
    return isImportAmount(field) || parseCsvDate(field).has_value();
}

// How well `separator` splits the sample: the rows of the most common width
// above one field, times one more than the number of columns whose fields
// mostly read as dates or amounts in those rows (the first of them left out
// when there are others: it may be the header).
std::size_t splitScore(std::string_view sample, char separator) {
    std::vector<std::vector<std::string>> rows;
    CsvRowReader reader(sample, separator);
    while (rows.size() < kSampleRows) {
        const std::optional<CsvRowView> row = reader.next();
        if (!row) break;
        rows.emplace_back(row->begin(), row->end());
    }
    std::map<std::size_t, std::size_t> widths;
    for (const auto& row : rows)
        if (row.size() > 1) ++widths[row.size()];
    std::size_t width = 0, support = 0;
    for (const auto& [w, n] : widths)
        if (n >= support) width = w, support = n;  // the wider of equally common widths
    if (support == 0) return 0;

    std::vector<const std::vector<std::string>*> data;
    for (const auto& row : rows)
        if (row.size() == width) data.push_back(&row);
    if (data.size() > 1) data.erase(data.begin());
    std::size_t typed = 0;
    for (std::size_t c = 0; c < width; ++c) {
        std::size_t hits = 0;
        for (const auto* row : data) hits += readsAsDateOrAmount((*row)[c]);
        if (hits * 2 > data.size()) ++typed;
    }
    return support * (1 + typed);
}

}  // namespace

std::span<const char> csvSeparators() { return kSeparators; }

char detectCsvSeparator(std::string_view text) {
    const std::string_view sample = text.substr(0, kSampleBytes);
    char best = ',';
    std::size_t bestScore = 0;
    for (const char separator : kSeparators) {
        const std::size_t score = splitScore(sample, separator);
        if (score > bestScore) best = separator, bestScore = score;
    }
    return best;
}

std::string_view separatorName(char separator) {
    switch (separator) {
        case ';':
            return "Semicolon";
        case '\t':
            return "Tab";
        default:
            return "Comma";
    }
}

std::string_view separatorLabel(char separator) {
    switch (separator) {
        case ';':
            return "semicolon";
        case '\t':
            return "tab";
        default:
            return "comma";
    }
}

std::optional<char> separatorFromLabel(std::string_view label) {
    for (const char separator : kSeparators)
        if (separatorLabel(separator) == label) return separator;
    return std::nullopt;
}

}  // namespace brightfold
