/*
 * Implements the file operations the document store rests on, with replaceFileDurably combining
 * them into one safe save. Bytes go to a new temporary file, are flushed and closed, and only then
 * renamed over the target, after which the folder is flushed. Each step goes through the
 * FileSystem passed in, so an override of any operation takes part in the save. File identities
 * and content hashes let the store notice when somebody else has changed the file.
 */
#include "app/store/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace brightfold {

namespace {

// The error number is passed in because a cleanup call made before this one could overwrite errno.
Error osError(const std::string& what, const std::string& path, int err) {
    return fail(what + " " + path + ": " + std::strerror(err));
}

// Closes a descriptor on every path out of a scope unless released.
class FdGuard {
public:
    FdGuard(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
    ~FdGuard() {
        if (fd_ >= 0) (void)fs_.close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    // The descriptor is forgotten before it is closed, so the destructor cannot close the same
    // number again, even when this close fails. Unlike the destructor, this hands the error back.
    Status closeNow() {
        int fd = fd_;
        fd_ = -1;
        return fs_.close(fd);
    }

private:
    FileSystem& fs_;
    int fd_;
};

std::string randomSuffix() {
    std::random_device rd;  // the OS random source
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 3; ++i) {
        // Each draw supplies four hex digits from its low 16 bits, lowest first, so 0x1a2b gives
        // "b2a1" and three draws make 12 digits.
        unsigned v = rd();
        for (int j = 0; j < 4; ++j) {
            s += hex[v & 0xf];
            v >>= 4;
        }
    }
    return s;
}

}  // namespace

Result<std::optional<std::string>> readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as absent; any other failure is an error, so an unreadable
        // file is never taken for a first start.
        if (errno == ENOENT) return std::optional<std::string>{};
        return osError("cannot open", path, errno);
    }
    std::string out;
    // Sized once from the file's length, with room for a parser's padding
    // after the text; reading on to the end still takes whatever is there.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size) + 128);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may set errno itself.
            int err = errno;
            ::close(fd);
            return osError("cannot read", path, err);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return std::optional<std::string>{std::move(out)};
}

Result<std::optional<std::string>> FileSystem::readFile(const std::string& path) {
    return readWholeFile(path);
}

Result<int> FileSystem::createNew(const std::string& path) {
    // O_EXCL makes the call fail if the name is taken, even by a link, so no existing file is ever
    // written through.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return osError("cannot create", path, errno);
    return fd;
}

Status FileSystem::writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("cannot write: ") + std::strerror(errno));
        }
        // A write may take only part of the bytes: if 6 of 10 go out, the loop comes round with
        // the last 4.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Status FileSystem::writeAll(int fd, std::span<const std::string_view> pieces) {
    // Going through the virtual single-buffer overload means a subclass that overrides only that
    // one still sees every piece.
    for (std::string_view piece : pieces)
        if (Status written = writeAll(fd, piece); !written) return written;
    return {};
}

namespace {

// Overriding one writeAll would hide the other, so the using-declaration keeps the single-buffer
// form callable.
class PosixFileSystem final : public FileSystem {
public:
    using FileSystem::writeAll;
    Status writeAll(int fd, std::span<const std::string_view> pieces) override;
};

Status PosixFileSystem::writeAll(int fd, std::span<const std::string_view> pieces) {
    // As many pieces a call as the system takes; a short write goes on from
    // where it stopped.
    const std::size_t most = static_cast<std::size_t>(std::max(16L, ::sysconf(_SC_IOV_MAX)));
    std::vector<iovec> batch;
    batch.reserve(std::min(most, pieces.size()));
    std::size_t next = 0;
    std::size_t done = 0;  // bytes of pieces[next] already written
    while (next < pieces.size()) {
        batch.clear();
        for (std::size_t k = next; k < pieces.size() && batch.size() < most; ++k) {
            const std::string_view piece = k == next ? pieces[k].substr(done) : pieces[k];
            // iovec has no const form, but writev only reads from the buffers.
            if (!piece.empty()) batch.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
        // Nothing but empty pieces is left, so the work is done.
        if (batch.empty()) break;
        ssize_t n = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("cannot write: ") + std::strerror(errno));
        }
        // Without this, a call that makes no progress would repeat for ever.
        if (n == 0) return fail("cannot write: the file takes no more bytes");
        auto left = static_cast<std::size_t>(n);
        // Steps over the pieces written in full. With sizes 5, 0 and 7 and 8 bytes written, the
        // first two are passed and `done` becomes 3, so the next batch starts at byte 3 of the
        // third.
        while (next < pieces.size() && left >= pieces[next].size() - done) {
            left -= pieces[next].size() - done;
            done = 0;
            ++next;
        }
        // Added rather than assigned, since one piece can be cut short several times.
        done += left;
    }
    return {};
}

}  // namespace

Status FileSystem::flush(int fd) {
    if (::fsync(fd) != 0) return fail(std::string("cannot flush to disk: ") + std::strerror(errno));
    return {};
}

Status FileSystem::close(int fd) {
    // An interrupted close is taken as closed. Trying again could close a descriptor that another
    // thread has just been given the same number for.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(std::string("cannot close: ") + std::strerror(errno));
    return {};
}

Status FileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return osError("cannot rename to", to, errno);
    return {};
}

// A file's own fsync does not cover its name; the folder has to be flushed for a rename to survive
// a power loss.
Status FileSystem::flushDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return osError("cannot open folder", dir, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return osError("cannot flush folder", dir, err);
    return {};
}

void FileSystem::remove(const std::string& path) { ::unlink(path.c_str()); }

// lstat does not follow links, so a dangling link still counts as a taken name.
bool FileSystem::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder that cannot be opened gives an empty list, the same as an empty folder.
std::vector<std::string> FileSystem::list(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (auto* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    return names;
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.changedNs =
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return id;
}

}  // namespace

Result<std::optional<FileIdentity>> FileSystem::identify(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<FileIdentity>{};
        return osError("cannot look at", path, errno);
    }
    return std::optional<FileIdentity>{identityOf(st)};
}

// Describes the open file itself, whatever its path has come to point at.
Result<FileIdentity> FileSystem::identify(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(std::string("cannot look at a file: ") + std::strerror(errno));
    return identityOf(st);
}

// The pieces run into one stream, so "ab" and "c" hash the same as "abc". The store relies on this
// when it compares the pieces it saved with a file read back whole.
ContentHash contentHash(std::span<const std::string_view> pieces) {
    // sodium_init picks the fastest implementation; it may run any number of
    // times and from any thread.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    crypto_generichash_state state;
    ContentHash out{};
    crypto_generichash_init(&state, nullptr, 0, out.size());
    for (std::string_view piece : pieces)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                                  piece.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

ContentHash contentHash(std::string_view bytes) {
    return contentHash(std::span<const std::string_view>(&bytes, 1));
}

FileSystem& posixFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

// "data.json" gives ".", "/data.json" gives "/" and "/a/data.json" gives "/a".
std::string parentDirectory(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string fileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For "data.json" this is ".data.json.tmp-". DocumentStore::open deletes every name in the folder
// that starts with it, so creation and cleanup must keep sharing this function.
std::string tempPrefixFor(const std::string& path) { return "." + fileName(path) + ".tmp-"; }

Status replaceFileDurably(FileSystem& fs, const std::string& path, std::string_view bytes) {
    return replaceFileDurably(fs, path, std::span<const std::string_view>(&bytes, 1));
}

Status replaceFileDurably(FileSystem& fs, const std::string& path,
                          std::span<const std::string_view> pieces, FileIdentity* written) {
    const std::string dir = parentDirectory(path);
    // Staying in the target's folder keeps the rename within one file system, where it can replace
    // the target in a single step.
    const std::string temp = dir + "/" + tempPrefixFor(path) + randomSuffix();

    auto created = fs.createNew(temp);
    if (!created) return fail(created.error());
    Status status;
    std::optional<FileIdentity> mine;
    {
        FdGuard guard(fs, created.value());
        status = fs.writeAll(created.value(), pieces);
        if (status) status = fs.flush(created.value());
        if (status && written) {
            // Taken from the descriptor, which can only mean the file written here.
            auto id = fs.identify(created.value());
            if (id)
                mine = id.value();
            else
                status = fail(id.error());
        }
        // Close can report a write error that came late, so it counts as a failed save, but it
        // does not hide an earlier error.
        Status closed = guard.closeNow();
        if (status && !closed) status = closed;
    }
    if (status) status = fs.rename(temp, path);
    if (!status) {
        fs.remove(temp);
        return status;
    }
    if (written) {
        // The rename changed the file's change time: take the identity again
        // from the path, but only while it is still the file written here.
        *written = *mine;
        // If this lookup fails or finds another inode, the identity taken from the descriptor
        // stands.
        auto now = fs.identify(path);
        if (now && now.value() && now.value()->device == mine->device &&
            now.value()->inode == mine->inode)
            *written = *now.value();
    }
    return fs.flushDirectory(dir);
}

}  // namespace brightfold
