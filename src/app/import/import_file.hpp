// A CSV file opened for import: read with a size limit, decoded, split on its
// separator, with title lines above the header set aside. Opening runs on the
// background worker; the result is read-only and shared with later previews.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/csv.hpp"
#include "core/csv_import.hpp"
#include "core/result.hpp"
#include "core/text_encoding.hpp"

namespace brightfold {

// Bank exports of many years stay far below this; anything larger is
// refused before it is read.
inline constexpr std::size_t kImportFileLimit = 100u * 1024 * 1024;

// The file read one way: in one encoding, split on one separator.
struct ImportFile {
    std::string fileName;                      // shown in the dialog
    std::shared_ptr<const std::string> bytes;  // as read, to read them another way
    TextEncoding encoding = TextEncoding::utf8;
    char separator = ',';
    TextEncoding detectedEncoding = TextEncoding::utf8;  // what opening found
    char detectedSeparator = ',';
    std::size_t titleRows = 0;  // lines above the header, not in `rows`
    CsvTable rows;
    ImportColumns guess;      // the columns the dialog starts from
    std::string layoutKey;    // importLayoutKey as opened; empty: not remembered
    bool remembered = false;  // `guess` holds the choices made for this layout before
};

// Reads at most `limit` bytes of the file; a larger file fails with a
// message, as do an empty, binary or unreadable one and one without rows.
Result<std::string> readImportBytes(const std::string& path, std::size_t limit = kImportFileLimit);

// Decodes, splits and guesses. Fails with a message for text without rows.
Result<ImportFile> parseImportFile(std::string fileName, std::string bytes);

// The same bytes read in another encoding or split on another separator,
// with the title lines and columns guessed anew. Fails as parseImportFile.
Result<ImportFile> rereadImportFile(const ImportFile& file, TextEncoding encoding, char separator);

Result<ImportFile> openImportFile(const std::string& path, std::size_t limit = kImportFileLimit);

}  // namespace brightfold
