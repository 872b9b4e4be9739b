#include "core/csv_dialect.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace brightfold {

namespace {

constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
constexpr std::size_t kSampleRows = 20;
constexpr std::size_t kSampleBytes = 256 * 1024;

// How often each candidate occurs outside quotes in each of the first rows.
std::vector<std::array<std::size_t, 3>> sampleCounts(std::string_view text) {
    text = text.substr(0, kSampleBytes);
    std::vector<std::array<std::size_t, 3>> rows;
    std::array<std::size_t, 3> counts{};
    bool inQuotes = false;
    bool blank = true;
    const auto endRow = [&] {
        if (!blank) rows.push_back(counts);
        counts = {};
        blank = true;
    };
    for (std::size_t i = 0; i < text.size() && rows.size() < kSampleRows; ++i) {
        const char c = text[i];
        if (c == '"') {
            inQuotes = !inQuotes;  // a doubled quote flips twice
            blank = false;
        } else if (inQuotes) {
            continue;
        } else if (c == '\n' || c == '\r') {
            endRow();
        } else {
            for (std::size_t k = 0; k < kSeparators.size(); ++k)
                if (c == kSeparators[k]) ++counts[k];
            if (c != ' ' && c != '\t' && c != ',' && c != ';') blank = false;
        }
    }
    if (rows.size() < kSampleRows) endRow();  // the text ended inside the sample
    return rows;
}

}  // namespace

char detectCsvSeparator(std::string_view text) {
    const auto rows = sampleCounts(text);
    std::array<std::size_t, 3> consistent{};
    for (std::size_t k = 0; k < kSeparators.size(); ++k) {
        // The most common non-zero count is the row width this separator
        // would give; the rows that agree with it are its support.
        std::map<std::size_t, std::size_t> tally;
        for (const auto& row : rows)
            if (row[k] > 0) ++tally[row[k]];
        for (const auto& [count, rowsWithIt] : tally) consistent[k] = std::max(consistent[k], rowsWithIt);
    }
    // The comma keeps ties: a comma file reads as it always has.
    char best = ',';
    std::size_t bestSupport = consistent[0];
    for (std::size_t k = 1; k < kSeparators.size(); ++k) {
        if (consistent[k] > bestSupport) {
            best = kSeparators[k];
            bestSupport = consistent[k];
        }
    }
    return best;
}

std::string_view separatorName(char separator) {
    switch (separator) {
        case ';': return "Semicolon";
        case '\t': return "Tab";
        default: return "Comma";
    }
}

}  // namespace brightfold
