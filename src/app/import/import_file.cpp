/*
 * Turns a path into an ImportFile in two stages: the raw bytes are loaded within a limit, then
 * decoded, split into rows, freed of title lines and given a column guess. Opening a file runs
 * both stages with encoding and separator detected, and adds the layout key at the end. Reading a
 * file again runs only the second stage, on the bytes the earlier result still holds, so another
 * encoding or separator needs no disk access. Each stage stops at its first failure and returns a
 * message for it.
 */
#include "app/import/import_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/store/files.hpp"
#include "core/csv_dialect.hpp"
#include "core/csv_import.hpp"

namespace brightfold {

namespace {

// Owns one descriptor, so every early return in readImportBytes closes it. Copying is deleted
// because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Whole megabytes, rounded down: 104857600 bytes give "100 MB", and anything under 1048576 gives
// "0 MB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

}  // namespace

Result<std::string> readImportBytes(const std::string& path, std::size_t limit) {
    const std::string name = fileName(path);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail("Couldn't open " + name + ": " + std::strerror(errno));
    struct stat st {};
    // Asked of the open descriptor, not the path, so type and size belong to the very file read
    // below even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0)
        return fail("Couldn't read " + name + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(name + " isn't a file.");
    const auto tooLarge = [&] {
        return fail(name + " is larger than " + megabytes(limit) +
                    ". Export a shorter period and import it in parts.");
    };
    if (static_cast<std::size_t>(st.st_size) > limit) return tooLarge();
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    // The measured size is only a first guess; a read of 0 ends the loop. A 100-byte file fills
    // its buffer, grows it to 65636 and then reads 0. Growth stops at limit + 1: once that extra
    // byte is filled, the file is known to be too large without reading the rest.
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since it was measured: read on, within the limit.
            if (bytes.size() > limit) return tooLarge();
            bytes.resize(std::min(limit + 1, bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("Couldn't read " + name + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    // Cuts the unfilled zero bytes left by the last growth, which would otherwise be decoded as
    // text.
    bytes.resize(filled);
    if (bytes.size() > limit) return tooLarge();
    return bytes;
}

namespace {

// Reads the bytes in `encoding` (nullopt: the one they seem to be in), split
// on `separator` (nullopt: the one the text seems to use).
Result<ImportFile> readImportFile(std::string fileName, std::shared_ptr<const std::string> bytes,
                                  std::optional<TextEncoding> encoding,
                                  std::optional<char> separator) {
    if (bytes->empty()) return fail(fileName + " is empty.");
    auto decoded = encoding ? decodeText(*bytes, *encoding) : decodeText(*bytes);
    if (!decoded) return fail(decoded.error());
    ImportFile file;
    file.fileName = std::move(fileName);
    file.bytes = std::move(bytes);
    file.encoding = file.detectedEncoding = decoded.value().encoding;
    const std::string& text = decoded.value().text;
    // Detected even when the caller names a separator; rereadImportFile then restores what opening
    // found.
    file.detectedSeparator = detectCsvSeparator(text);
    file.separator = separator.value_or(file.detectedSeparator);
    file.rows = parseCsv(text, file.separator);
    decoded.value().text = std::string();  // the rows hold it all now
    if (file.rows.empty()) return fail(file.fileName + " has no rows to import.");
    ImportLayout layout = detectImportLayout(file.rows);
    file.titleRows = layout.titleRows;
    file.rows.eraseFront(file.titleRows);
    file.guess = std::move(layout.columns);
    return file;
}

}  // namespace

Result<ImportFile> parseImportFile(std::string fileName, std::string bytes) {
    auto file =
        readImportFile(std::move(fileName), std::make_shared<const std::string>(std::move(bytes)),
                       std::nullopt, std::nullopt);
    // Built from the rows after the title lines are cut, so it must follow readImportFile.
    if (file)
        file.value().layoutKey =
            importLayoutKey(file.value().rows, file.value().guess, file.value().separator);
    return file;
}

Result<ImportFile> rereadImportFile(const ImportFile& file, TextEncoding encoding, char separator) {
    auto other = readImportFile(file.fileName, file.bytes, encoding, separator);
    if (!other) return other;
    // What opening found stays: the dialog marks it, and the layout is the
    // one the file was opened as.
    other.value().detectedEncoding = file.detectedEncoding;
    other.value().detectedSeparator = file.detectedSeparator;
    other.value().layoutKey = file.layoutKey;
    return other;
}

Result<ImportFile> openImportFile(const std::string& path, std::size_t limit) {
    auto bytes = readImportBytes(path, limit);
    if (!bytes) return fail(bytes.error());
    return parseImportFile(fileName(path), std::move(bytes).value());
}

}  // namespace brightfold
