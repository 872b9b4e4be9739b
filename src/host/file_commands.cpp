/*
 * Decodes strict Base64, reads whole text files and writes bytes to a path, turning failures into
 * error texts. Reading builds on readWholeFile and adds the UTF-8 check, while writing makes the
 * POSIX calls itself.
 */
#include "host/file_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/store/files.hpp"
#include "core/format_utf8.hpp"

namespace brightfold {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Takes the error number as an argument, since a later system call may overwrite errno.
Error fsError(const char* what, const std::string& path, int err) {
    return fail(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

Result<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view text) {
    if (text.size() % 4 != 0) return fail("invalid Base64: the length is not a multiple of 4");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, at most two.
                if (!last || k < 2) return fail("invalid Base64: misplaced padding");
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return fail("invalid Base64: data after padding");
            v[k] = base64Value(c);
            if (v[k] < 0)
                return fail("invalid Base64: unexpected character at offset " +
                            std::to_string(i + k));
        }
        // "TWE=" holds 19, 22, 4 and 0, packed into 0x4D6100; with one pad the bytes 0x4D and 0x61
        // come out and the third is dropped. "TWF=" has 5 in third place, whose lowest bit is set,
        // and is refused.
        unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) |
                          unsigned(v[3]);
        // Canonical: the bits that padding leaves unused must be zero.
        if ((pad == 1 && (v[2] & 0x3)) || (pad == 2 && (v[1] & 0xF)))
            return fail("invalid Base64: non-canonical trailing bits");
        out.push_back(static_cast<std::uint8_t>(triple >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>((triple >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(triple & 0xFF));
    }
    return out;
}

Result<std::string> readTextFile(const std::string& path) {
    Result<std::optional<std::string>> read = readWholeFile(path);
    if (!read) return fail(read.error());
    // An empty optional is taken as a file that does not exist and worded as such.
    if (!read.value()) return fsError("cannot open", path, ENOENT);
    std::string& out = *read.value();
    if (!isValidUtf8(out))
        return fail("cannot read " + path + ": the file is not valid UTF-8 text");
    return std::move(out);
}

Status writeWholeFile(const std::string& path, std::string_view bytes) {
    // O_TRUNC empties an existing file at once, so an error further down leaves it empty or partly
    // written. The mode applies only to a newly created file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fsError("cannot create", path, errno);
    // A single write may take fewer bytes than offered; the loop drops those taken and offers the
    // rest.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            int err = errno;
            ::close(fd);
            return fsError("cannot write", path, err);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // Some file systems report a failed write only on close. EINTR is not counted as a failure,
    // and close is not repeated: on Linux the descriptor is already released by then.
    if (::close(fd) != 0 && errno != EINTR) return fsError("cannot write", path, errno);
    return {};
}

}  // namespace brightfold
