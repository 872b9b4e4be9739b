// A CSV file opened for import: read with a size limit, decoded, split on its
// separator, with title lines above the header set aside. Opening runs on the
// background worker; the result is read-only and shared with later previews.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/csv.hpp"
#include "core/result.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {

// Bank exports of many years stay far below this; anything larger is
// refused before it is read.
inline constexpr std::size_t kImportFileLimit = 100u * 1024 * 1024;

struct ImportFile {
    std::string fileName;  // shown in the dialog
    TextEncoding encoding = TextEncoding::utf8;
    char separator = ',';
    std::size_t titleRows = 0;  // lines above the header, not in `rows`
    CsvTable rows;
    CsvColumnGuess guess;
};

// Reads at most `limit` bytes of the file; a larger file fails with a
// message, as do an empty, binary or unreadable one and one without rows.
Result<std::string> readImportBytes(const std::string& path, std::size_t limit = kImportFileLimit);

// Decodes, splits and guesses. Fails with a message for text without rows.
Result<ImportFile> parseImportFile(std::string fileName, std::string bytes);

Result<ImportFile> openImportFile(const std::string& path, std::size_t limit = kImportFileLimit);

}  // namespace brightfold
