// Any bytes as a CSV file: the reader must give rows of valid UTF-8 with no
// blank row, the writer must write them back so that they read the same, and
// the column guess must name columns that exist.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/csv.hpp"
#include "core/format.hpp"
#include "core/format_utf8.hpp"

using namespace brightfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsvTable rows = parseCsv(text);

    std::size_t widest = 0;
    for (const CsvTable::Row row : rows) {
        bool blank = true;
        for (const std::string_view field : row) {
            if (!isValidUtf8(field)) __builtin_trap();
            if (!trimText(field).empty()) blank = false;
        }
        if (row.empty() || blank) __builtin_trap();
        widest = std::max(widest, row.size());
    }

    const CsvColumnGuess guess = guessCsvColumns(rows);
    const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    for (int column : {guess.date, guess.amount, guess.note}) {
        if (column < -1 || column >= columns) __builtin_trap();
    }
    (void)widest;

    // Written back, the rows read the same. A byte-order mark at the very
    // start is the one thing the reader drops on purpose.
    if (!rows.empty() && !rows.front().front().starts_with("\xEF\xBB\xBF")) {
        std::vector<CsvRow> body = rows.toRows();
        const CsvRow header = std::move(body.front());
        body.erase(body.begin());
        if (parseCsv(toCsv(header, body)) != rows) __builtin_trap();
    }
    return 0;
}
