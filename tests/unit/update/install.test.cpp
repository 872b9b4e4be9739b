/*
 * Installs real tarballs under a scratch root and checks what is on disk afterwards: the folders
 * under versions, and the links current and previous that select among them. The tests build
 * packages with the fixture's tarball helpers, pass them to installArchive and read the result
 * back through the links. One test follows a series of installs and a roll back, one tries
 * packages that must be refused, and one looks at the links and mode bits of an unpacked package.
 * The refusals run on top of a good install, because they must also show that the running version
 * stays.
 */
#include "adapters/update/install.hpp"

#include <sys/stat.h>

#include "update_fixture.hpp"

namespace fs = std::filesystem;

namespace brightfold::update {
namespace {

using testing::readFile;

class InstallTest : public testing::Scratch {
protected:
    std::string root() const { return path("app"); }
    // Turns a failure into an empty string, so a broken or missing install shows up as a mismatch
    // in EXPECT_EQ.
    std::string currentVersion() {
        auto v = installedVersion(root());
        return v ? v.value() : "";
    }
    std::vector<std::string> versions() {
        std::vector<std::string> out;
        // With the error code, a missing versions folder gives an empty list and no exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(root() + "/versions", ec))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(InstallTest, SwitchesCurrentAndKeepsThePreviousVersion) {
    // Three installs are the fewest that show the clean-up: the third makes 1.1.0 the previous
    // version and removes 1.0.7.
    for (const char* v : {"1.0.7", "1.1.0", "1.2.0"}) {
        makeAppTarball(path(std::string(v) + ".tar.gz"), v);
        Status ok = installArchive(path(std::string(v) + ".tar.gz"), root(), v);
        ASSERT_TRUE(ok) << ok.error();
        EXPECT_EQ(currentVersion(), v);
    }
    // The stable path runs the new version; one previous version is kept.
    EXPECT_EQ(readFile(root() + "/current/share/brightfold/VERSION"), "1.2.0");
    // read_symlink returns the text of the link, so this also requires targets relative to the
    // root and not absolute paths.
    EXPECT_EQ(fs::read_symlink(root() + "/current"), fs::path("versions/1.2.0"));
    EXPECT_EQ(fs::read_symlink(root() + "/previous"), fs::path("versions/1.1.0"));
    EXPECT_EQ(versions(), (std::vector<std::string>{"1.1.0", "1.2.0"}));
    struct stat st {};
    // stat follows the current link, so the mode is that of the program inside versions/1.2.0.
    ASSERT_EQ(::stat((root() + "/current/bin/brightfold").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Rolling back swaps the two links: 1.1.0 becomes current and 1.2.0 becomes previous, so the
    // newer version is still there.
    ASSERT_TRUE(rollBack(root()));
    EXPECT_EQ(currentVersion(), "1.1.0");
    EXPECT_EQ(fs::read_symlink(root() + "/previous"), fs::path("versions/1.2.0"));

    // Installing the running version again is refused and changes nothing.
    EXPECT_FALSE(installArchive(path("1.1.0.tar.gz"), root(), "1.1.0"));
    EXPECT_EQ(currentVersion(), "1.1.0");
}

TEST_F(InstallTest, RefusesHostilePackagesAndLeavesTheRunningVersion) {
    makeAppTarball(path("good.tar.gz"), "1.0.7");
    ASSERT_TRUE(installArchive(path("good.tar.gz"), root(), "1.0.7"));
    const std::string outside = dir + "/outside";

    using Entries = std::vector<Entry>;
    // Put into every case but the last, so that a package isn't refused merely for lacking its
    // program. The last case tests just that.
    const Entry exe{"bin/brightfold", "exe", "#!/bin/sh\n"};
    struct Case {
        const char* name;
        Entries entries;
    } cases[] = {
        {"dot-dot path", {exe, {"../outside", "file", "x"}}},
        {"dot-dot inside path", {exe, {"bin/../../outside", "file", "x"}}},
        {"absolute path", {exe, {outside, "file", "x"}}},
        {"link out by dot-dot", {exe, {"share/escape", "link", "../../../outside"}}},
        {"absolute link", {exe, {"share/escape", "link", "/etc"}}},
        {"hard link out by dot-dot", {exe, {"share/escape", "hard", "../outside"}}},
        {"absolute hard link", {exe, {"share/escape", "hard", "/etc/hostname"}}},
        {"hard link inside the package", {exe, {"share/copy", "hard", "bin/brightfold"}}},
        {"device", {exe, {"share/null", "device", ""}}},
        {"fifo", {exe, {"share/pipe", "fifo", ""}}},
        {"no program", {{"share/readme", "file", "x"}}},
    };
    // Each round overwrites bad.tar.gz and ends with the same state as before. The check of
    // versions() also catches a partly unpacked folder left behind by a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeTarball(path("bad.tar.gz"), c.entries);
        EXPECT_FALSE(installArchive(path("bad.tar.gz"), root(), "1.1.0"));
        EXPECT_EQ(currentVersion(), "1.0.7");
        EXPECT_EQ(versions(), std::vector<std::string>{"1.0.7"});
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(path("outside")));
    }

    // Not an archive at all.
    testing::writeFile(path("junk.tar.gz"), "not a tarball");
    EXPECT_FALSE(installArchive(path("junk.tar.gz"), root(), "1.1.0"));
    // Over the size limit.
    makeAppTarball(path("big.tar.gz"), "1.1.0");
    // A package made the same way installs in the first test, so what differs here is the limits
    // passed in.
    EXPECT_FALSE(installArchive(path("big.tar.gz"), root(), "1.1.0", InstallLimits{4, 100}));
    // A version that is not a version cannot name a folder.
    EXPECT_FALSE(installArchive(path("good.tar.gz"), root(), "../1.1.0"));
    EXPECT_EQ(currentVersion(), "1.0.7");
    EXPECT_EQ(versions(), std::vector<std::string>{"1.0.7"});
}

// What docs/updates.md promises is kept: symbolic links inside the package
// are made as they are, and a file's set-id and sticky bits are stripped.
TEST_F(InstallTest, MakesSymbolicLinksInsideThePackageAndStripsSetIdBits) {
    // The link bin/share points one level up from bin, which is still the package's top folder.
    // The refused "share/escape" link above climbs further and leaves it.
    makeTarball(path("links.tar.gz"), {{"bin/brightfold", "setid", "#!/bin/sh\n"},
                                       {"share/brightfold/VERSION", "file", "1.1.0"},
                                       {"share/brightfold/current", "link", "VERSION"},
                                       {"bin/share", "link", "../share"}});
    auto installed = installArchive(path("links.tar.gz"), root(), "1.1.0");
    ASSERT_TRUE(installed) << installed.error();
    const std::string v = root() + "/versions/1.1.0";
    struct stat exe {};
    // lstat looks at the entry itself, so a link in place of the program would not pass for the
    // file.
    ASSERT_EQ(::lstat((v + "/bin/brightfold").c_str(), &exe), 0);
    // The mask 07777 keeps the set-user, set-group and sticky bits beside the permissions, so
    // equality with 0755 means that all three are gone.
    EXPECT_EQ(exe.st_mode & 07777, 0755u);
    EXPECT_EQ(fs::read_symlink(v + "/share/brightfold/current"), "VERSION");
    // Goes through both links: bin/share leads to share, and current there leads to VERSION.
    EXPECT_EQ(readFile(v + "/bin/share/brightfold/current"), "1.1.0");
}

}  // namespace
}  // namespace brightfold::update
