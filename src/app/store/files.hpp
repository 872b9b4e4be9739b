// File operations behind the document store, as a small seam so tests can
// make any step fail (disk full, failing flush or rename), and the durable
// atomic replace built on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brightfold {

// Reads a whole file; a nullopt value when it does not exist.
Result<std::optional<std::string>> readWholeFile(const std::string& path);

// What tells one version of a file from another without reading it: where
// it lives (device and inode), its size and its modification and change times.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A hash of a file's bytes (BLAKE2b, 32 bytes).
using ContentHash = std::array<std::uint8_t, 32>;
// The hash of the bytes of `pieces`, one after the other.
ContentHash contentHash(std::span<const std::string_view> pieces);
ContentHash contentHash(std::string_view bytes);

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The whole file; a nullopt value when it does not exist.
    virtual Result<std::optional<std::string>> readFile(const std::string& path);
    // Creates a new file that must not exist yet (owner read/write only) and
    // returns its descriptor.
    virtual Result<int> createNew(const std::string& path);
    virtual Status writeAll(int fd, std::string_view bytes);
    // The pieces one after the other: each through writeAll(fd, bytes), or
    // all handed over together by posixFileSystem() (writev).
    virtual Status writeAll(int fd, std::span<const std::string_view> pieces);
    virtual Status flush(int fd);  // fsync
    virtual Status close(int fd);
    virtual Status rename(const std::string& from, const std::string& to);
    virtual Status flushDirectory(const std::string& dir);
    virtual void remove(const std::string& path);
    virtual bool exists(const std::string& path);
    virtual std::vector<std::string> list(const std::string& dir);
    // The identity of the file at `path` (a link is not followed); a nullopt
    // value when there is none.
    virtual Result<std::optional<FileIdentity>> identify(const std::string& path);
    virtual Result<FileIdentity> identify(int fd);
};

// The process-wide POSIX implementation (the operations above as they are,
// with pieces written by one call).
FileSystem& posixFileSystem();

// Replaces `path` with `bytes` so that a crash or failure at any point leaves
// either the old or the new complete file: write a temporary file in the same
// folder, flush it, rename it over `path`, flush the folder. On failure the
// temporary file is removed and `path` is untouched.
Status replaceFileDurably(FileSystem& fs, const std::string& path, std::string_view bytes);
// The same for the bytes of `pieces`, one after the other. With `written`,
// the identity of the new file at `path` as it stands after the rename (its
// inode taken from the file written, so a file put there by someone else in
// between never passes for it).
Status replaceFileDurably(FileSystem& fs, const std::string& path,
                          std::span<const std::string_view> pieces,
                          FileIdentity* written = nullptr);

// The prefix of the temporary files replaceFileDurably creates for `path`
// (a leftover from a killed process can be recognised and removed).
std::string tempPrefixFor(const std::string& path);

std::string parentDirectory(const std::string& path);
std::string fileName(const std::string& path);

}  // namespace brightfold
