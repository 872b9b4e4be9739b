// File operations behind the document store, as a small seam so tests can
// make any step fail (disk full, failing flush or rename), and the durable
// atomic replace built on it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace brightfold {

// Reads a whole file; a nullopt value when it does not exist.
Result<std::optional<std::string>> readWholeFile(const std::string& path);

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
};

// The process-wide POSIX implementation (the operations above as they are,
// with pieces written by one call).
FileSystem& posixFileSystem();

// Replaces `path` with `bytes` so that a crash or failure at any point leaves
// either the old or the new complete file: write a temporary file in the same
// folder, flush it, rename it over `path`, flush the folder. On failure the
// temporary file is removed and `path` is untouched.
Status replaceFileDurably(FileSystem& fs, const std::string& path, std::string_view bytes);
// The same for the bytes of `pieces`, one after the other.
Status replaceFileDurably(FileSystem& fs, const std::string& path, std::span<const std::string_view> pieces);

// The prefix of the temporary files replaceFileDurably creates for `path`
// (a leftover from a killed process can be recognised and removed).
std::string tempPrefixFor(const std::string& path);

std::string parentDirectory(const std::string& path);
std::string fileName(const std::string& path);

}  // namespace brightfold
