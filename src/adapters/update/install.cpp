/*
 * Unpacks a release archive into a folder such as versions/1.3.0 below a root and selects it by
 * swapping the symlink "current"; "previous" keeps the version before it for rollBack.
 * installArchive works in a staging folder, checks that the program is there, renames the folder
 * into place and only then switches the link, so a failure up to that point leaves the old version
 * selected. The links and folder names are the whole record of what is installed. Calls on one
 * root must not overlap, because they share those names and the temporary link names.
 */
#include "adapters/update/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "adapters/update/temp_dir.hpp"
#include "core/update/semver.hpp"

namespace fs = std::filesystem;

namespace brightfold::update {

namespace {

using ReadArchive = std::unique_ptr<archive, int (*)(archive*)>;

// A relative path with no ".." part (tar entries often start with "./").
bool plainRelative(const fs::path& p) {
    if (p.empty() || p.is_absolute()) return false;
    // Compares whole path parts, so a file called "a..b" passes while "a/../b" does not.
    for (const auto& part : p) {
        const std::string s = part.string();
        if (s == "..") return false;
    }
    return true;
}

// True when `target`, read from the folder of `entry`, stays inside the root.
bool linkStaysInside(const fs::path& entry, const std::string& target) {
    if (target.empty() || target[0] == '/') return false;
    // Depth counts the folders between the root and the link. For the entry "lib/a/link" it starts
    // at 2: the target "../../bin/x" goes 1, 0, 1, 2 and passes, while "../../../x" reaches -1 and
    // fails. The test is made at each step, so a target that leaves the root and comes back is
    // refused too.
    int depth = 0;
    for (const auto& part : entry.parent_path().lexically_normal()) {
        const std::string s = part.string();
        if (s.empty() || s == ".") continue;
        ++depth;
    }
    for (const auto& part : fs::path(target)) {
        const std::string s = part.string();
        if (s.empty() || s == ".") continue;
        if (s == "..") {
            if (--depth < 0) return false;
        } else {
            ++depth;
        }
    }
    return true;
}

// Asks for the folder's own entries, such as a fresh rename, to reach the disk. This is best
// effort: failures are ignored.
void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Extracts into the current working folder, so unpack must have entered the staging folder first
// and archivePath must be absolute. A failure midway leaves the files written so far.
Status unpackHere(const std::string& archivePath, const InstallLimits& limits) {
    ReadArchive in(archive_read_new(), &archive_read_free);
    ReadArchive out(archive_write_disk_new(), &archive_write_free);
    if (!in || !out) return fail("The update cannot be unpacked (out of memory).");
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_gnutar(in.get());
    archive_write_disk_set_options(
        out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                       ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_PERM |
                       ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_write_disk_set_standard_lookup(out.get());
    if (archive_read_open_filename(in.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        return fail(std::string("The update package cannot be read: ") +
                    archive_error_string(in.get()));

    std::uint64_t total = 0;
    std::size_t entries = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        // Anything but a clean header stops the install, libarchive's warnings included.
        if (rc != ARCHIVE_OK)
            return fail(std::string("The update package is damaged: ") +
                        archive_error_string(in.get()));
        if (++entries > limits.maxEntries) return fail("The update package has too many files.");

        const char* rawName = archive_entry_pathname(entry);
        if (!rawName) return fail("The update package has an entry without a name.");
        fs::path name = fs::path(rawName).lexically_normal();
        if (name == "." || name.empty()) continue;  // the archive's own top folder
        // The raw name is tested because normalising turns "a/../b" into "b" and would hide the
        // ".." part.
        if (!plainRelative(fs::path(rawName)))
            return fail(std::string("The update package writes outside its folder: ") + rawName);

        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return fail(std::string("The update package holds a special file: ") + rawName);
        // A release never holds hard links (the install step copies files):
        // one in a package is refused, wherever it points.
        if (archive_entry_hardlink(entry))
            return fail(std::string("The update package holds a hard link: ") + rawName);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(name, target))
                return fail(std::string("The update package links outside its folder: ") + rawName);
        }
        if (archive_entry_size(entry) < 0) return fail("The update package is damaged.");
        // Adds up the sizes the headers declare, before the entry is written. With a cap of 1000,
        // entries of 600 and 500 bytes fail at the second header, with nothing of the second file
        // on disk.
        total += static_cast<std::uint64_t>(archive_entry_size(entry));
        if (total > limits.maxBytes) return fail("The update package is larger than allowed.");
        // No set-id bits from a package.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        archive_entry_set_pathname(entry, name.c_str());

        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            return fail(std::string("The update cannot be unpacked: ") +
                        archive_error_string(out.get()));
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // The loop ends on any result but ARCHIVE_OK; only ARCHIVE_EOF means the entry's data
            // was complete.
            while ((rc = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
                    return fail(std::string("The update cannot be unpacked: ") +
                                archive_error_string(out.get()));
            }
            if (rc != ARCHIVE_EOF)
                return fail(std::string("The update package is damaged: ") +
                            archive_error_string(in.get()));
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return fail(std::string("The update cannot be unpacked: ") +
                        archive_error_string(out.get()));
    }
    // Closing applies folder permissions and times that libarchive puts off until the end. It is
    // called explicitly because the deleter would drop its error.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return fail(std::string("The update cannot be unpacked: ") +
                    archive_error_string(out.get()));
    return {};
}

// Runs the extraction from inside the staging folder, so every path handed
// to libarchive is relative and its secure-extraction checks apply to the
// package's own names only. The working folder is made private to this
// thread first (unshare(CLONE_FS)), so the rest of the process keeps its own.
class InsideFolder {
public:
    // The order matters: without the unshare first, chdir would move every thread, and the old
    // folder must be open before it is left. If a step fails, entered() stays false and the caller
    // must not extract.
    explicit InsideFolder(const fs::path& dir) {
        if (::unshare(CLONE_FS) != 0) return;
        saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (saved_ >= 0 && ::chdir(dir.c_str()) == 0) entered_ = true;
    }
    ~InsideFolder() {
        if (saved_ >= 0) {
            // Returns this thread to its old folder, so that later relative paths mean the same as
            // before. The unshare itself is not undone.
            if (entered_) (void)::fchdir(saved_);
            ::close(saved_);
        }
    }
    bool entered() const { return entered_; }

private:
    int saved_ = -1;
    bool entered_ = false;
};

Status unpack(const std::string& archivePath, const fs::path& into, const InstallLimits& limits) {
    std::error_code ec;
    // Made absolute before InsideFolder changes the working folder, or a relative archive path
    // would be looked up inside the staging folder.
    const std::string source = fs::absolute(archivePath, ec).string();
    InsideFolder inside(into);
    if (ec || !inside.entered())
        return fail("The update cannot be unpacked: the staging folder cannot be entered.");
    return unpackHere(source, limits);
}

// Replaces `link` by a link to `target` in one rename.
Status switchLink(const fs::path& link, const fs::path& target) {
    // For "current" this is ".current.new" in the same folder, which keeps the rename on one
    // filesystem. Readers then see either the old link or the new one, never a gap.
    const fs::path temp = link.parent_path() / ("." + link.filename().string() + ".new");
    std::error_code ec;
    // A temporary link left by an interrupted switch would make symlink fail.
    fs::remove(temp, ec);
    if (::symlink(target.c_str(), temp.c_str()) != 0)
        return fail("The update cannot switch versions.");
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        fs::remove(temp, ec);
        return fail("The update cannot switch versions.");
    }
    syncFolder(link.parent_path());
    return {};
}

// Gives the last part of the link's text, "1.2.0" for "versions/1.2.0", without checking that the
// folder exists.
Result<std::string> linkTarget(const fs::path& link) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return fail("no installed version");
    return target.filename().string();
}

}  // namespace

Result<std::string> installedVersion(const std::string& root) {
    return linkTarget(fs::path(root) / "current");
}

Status installArchive(const std::string& archivePath, const std::string& rootText,
                      const std::string& version, const InstallLimits& limits) {
    // The version becomes a folder name and part of a link, so it is checked before any path is
    // built from it.
    if (!parseVersion(version)) return fail("The update's version is not a version number.");
    const fs::path root(rootText);
    const fs::path versions = root / "versions";
    std::error_code ec;
    fs::create_directories(versions, ec);
    if (ec) return fail("The installation folder " + versions.string() + " cannot be created.");

    // On a first install there is no link; current then holds an error and the steps for the old
    // version are skipped.
    const auto current = linkTarget(root / "current");
    if (current && current.value() == version)
        return fail("Version " + version + " is already installed.");

    // Unpack next to the versions, so the final step is a rename.
    auto staging = TempDir::create(".staging-" + version + "-", versions.string());
    if (!staging) return fail(staging.error());
    ::chmod(staging.value().path().c_str(), 0755);
    if (Status ok = unpack(archivePath, staging.value().path(), limits); !ok) return ok;

    const fs::path exe = fs::path(staging.value().path()) / kInstalledExecutable;
    struct stat st {};
    // lstat does not follow a symlink in the program's place, so only a regular file its owner may
    // execute is accepted.
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
        return fail("The update package has no bin/brightfold program.");

    const fs::path finalDir = versions / version;
    // This cannot be the selected version, which was turned away above. The folder has to go
    // because rename does not replace one with contents.
    fs::remove_all(finalDir, ec);  // a leftover of an earlier, unfinished install
    if (::rename(staging.value().path().c_str(), finalDir.c_str()) != 0)
        return fail("The update cannot be moved into place.");
    // Synced before the switch, so that "current" is not recorded on disk ahead of the folder it
    // names.
    syncFolder(versions);

    if (Status ok = switchLink(root / "current", fs::path("versions") / version); !ok) {
        fs::remove_all(finalDir, ec);
        return ok;
    }
    // The new version is already selected, so a failure here does not fail the install.
    if (current) (void)switchLink(root / "previous", fs::path("versions") / current.value());

    // Keep the new and the previous version; drop older ones.
    for (const auto& item : fs::directory_iterator(versions, ec)) {
        // With 1.2.0 selected, 1.3.0 being installed and 1.1.0 left over, only 1.1.0 is removed.
        // After a rollback from 1.3.0 to 1.2.0, installing 1.4.0 removes 1.3.0.
        const std::string name = item.path().filename().string();
        if (name == version || (current && name == current.value()) ||
            name.starts_with(".staging-"))
            continue;
        fs::remove_all(item.path(), ec);
    }
    return {};
}

// Turns a path inside a version folder into the one through "current", which stays valid when that
// version is dropped. It compares text only and touches no files. Below versions, "1.2.0/bin/x"
// has three parts and is mapped; "1.2.0" alone, or a path elsewhere, comes back unchanged.
std::string stableExecutable(const std::string& root, const std::string& executable) {
    const fs::path versions = (fs::path(root) / "versions").lexically_normal();
    const fs::path exe = fs::path(executable).lexically_normal();
    auto rel = exe.lexically_relative(versions);
    if (rel.empty() || rel.begin()->string() == ".." || std::distance(rel.begin(), rel.end()) < 2)
        return executable;
    return (fs::path(root) / "current" / fs::path(kInstalledExecutable)).string();
}

Status rollBack(const std::string& rootText) {
    const fs::path root(rootText);
    auto previous = linkTarget(root / "previous");
    if (!previous) return fail("There is no previous version to return to.");
    // Read before the switch overwrites it. The two links trade places: from current 1.3.0 and
    // previous 1.2.0, one call selects 1.2.0 and a second returns to 1.3.0.
    auto current = linkTarget(root / "current");
    if (Status ok = switchLink(root / "current", fs::path("versions") / previous.value()); !ok)
        return ok;
    if (current) (void)switchLink(root / "previous", fs::path("versions") / current.value());
    return {};
}

}  // namespace brightfold::update
