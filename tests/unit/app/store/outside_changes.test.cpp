// The data file changed from outside while the store holds it: a restore, a
// sync tool that replaces it by rename, an editor that writes in place. The
// store reads a new copy when it has nothing of its own waiting, and never
// writes over a copy it has not read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/notifier.hpp"
#include "app/store/files.hpp"
#include "app/store/store.hpp"
#include "app/store/store_banner.hpp"
#include "core/format.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;
using brightfold::testing::filesIn;
using brightfold::testing::readAll;
using brightfold::testing::TempDir;
using brightfold::testing::writeAll;

namespace {

std::string fileWithIncome(const std::string& name, double amount) {
    return R"({"backupOf":"laptop","data":{"incomes":[{"id":"i-)" + name + R"(","name":")" + name +
           R"(","amount":)" + std::to_string(static_cast<int>(amount)) +
           R"(,"cadence":"monthly","createdAt":"2025-01-01T00:00:00.000Z"}]}})";
}

Income income(const std::string& name) {
    Income i;
    i.id = "i-" + name;
    i.name = name;
    i.amount = 50;
    i.cadence = "monthly";
    i.createdAt = "2025-02-01T00:00:00.000Z";
    return i;
}

// How a copy arrives from outside.
void replaceByRename(const std::string& path, const std::string& bytes) {
    writeAll(path + ".incoming", bytes);
    std::filesystem::rename(path + ".incoming", path);
}

void writeInPlace(const std::string& path, const std::string& bytes) { writeAll(path, bytes); }

// Same inode, same size and the modification time put back (`touch -r`):
// only the change time and the bytes tell it apart.
void writeInPlaceKeepingTimes(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size());
    writeAll(path, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class OutsideChanges : public ::testing::Test {
protected:
    std::string file() const { return dir.file("brightfold.json"); }
    std::vector<std::string> incomeNames() const {
        std::vector<std::string> names;
        for (const auto& i : store.doc().incomes) names.push_back(i.name);
        return names;
    }
    std::vector<std::string> storedIncomeNames() const {
        std::vector<std::string> names;
        const Json stored = Json::parse(readAll(file()));
        for (const auto& i : stored["data"]["incomes"]) names.push_back(i["name"]);
        return names;
    }

    TempDir dir;
    FakePlatform platform;
    Notifier notifier{platform};
    DocumentStore store{platform, notifier, file()};
};

TEST_F(OutsideChanges, ANewCopyIsReadWhenNothingOfTheAppsIsWaiting) {
    writeAll(file(), fileWithIncome("Acme", 100));
    ASSERT_TRUE(store.open().ok());
    store.doc().incomes.push_back(income("Local"));
    ASSERT_TRUE(store.save().ok());
    platform.events.clear();
    platform.trayTitles.clear();

    // Our own save, seen by a watcher, changes nothing.
    EXPECT_FALSE(store.reloadIfChanged());
    EXPECT_TRUE(platform.events.empty());

    const std::string restored = fileWithIncome("Restored", 4200);
    replaceByRename(file(), restored);
    EXPECT_TRUE(store.reloadIfChanged());
    EXPECT_EQ(incomeNames(), std::vector<std::string>{"Restored"});
    EXPECT_EQ(platform.events, std::vector<std::string>{"brightfold://data-changed"});
    ASSERT_EQ(platform.trayTitles.size(), 1u);
    EXPECT_EQ(platform.trayTitles[0], trayTitle(store.doc(), platform.wall));
    EXPECT_EQ(readAll(file()), restored);  // reading writes nothing

    // The copy read is now the store's own: the next save writes over it
    // with nothing kept aside, and keeps its keys beside "data".
    store.doc().incomes.push_back(income("After"));
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"brightfold.json"});
    EXPECT_EQ(storedIncomeNames(), (std::vector<std::string>{"Restored", "After"}));
    EXPECT_EQ(Json::parse(readAll(file()))["backupOf"], "laptop");
    EXPECT_FALSE(storeBanner(store));
}

TEST_F(OutsideChanges, TheSameBytesUnderANewIdentityAreNoChange) {
    writeAll(file(), fileWithIncome("Acme", 100));
    ASSERT_TRUE(store.open().ok());
    replaceByRename(file(), fileWithIncome("Acme", 100));  // a sync tool writing back the same copy
    EXPECT_FALSE(store.reloadIfChanged());
    EXPECT_TRUE(platform.events.empty());
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"brightfold.json"});
}

// A save that finds another copy than the one it read (the watcher had not
// told the store yet) keeps that copy aside, byte for byte, and saves.
TEST_F(OutsideChanges, ASaveKeepsAsideACopyItHasNotRead) {
    struct Case {
        const char* name;
        bool fileAtStart;
        std::function<void(const std::string&, const std::string&)> arrive;
    };
    const std::string theirs = fileWithIncome("Theirs", 700);
    const Case cases[] = {
        {"replaced by rename", true, replaceByRename},
        {"written in place", true, writeInPlace},
        {"written in place, times kept", true, writeInPlaceKeepingTimes},
        {"restored where there was none", false, replaceByRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        const std::string path = local.file("brightfold.json");
        // Same length as `theirs`, so the in-place write keeps the size.
        if (c.fileAtStart) writeAll(path, fileWithIncome("Mine!!", 700));
        FakePlatform p;
        Notifier n(p);
        DocumentStore s(p, n, path);
        ASSERT_TRUE(s.open().ok());

        c.arrive(path, theirs);
        s.doc().incomes.push_back(income("Added"));
        ASSERT_TRUE(s.save().ok());

        const std::string kept = local.file("brightfold.outside-copy-20250615T150640Z.json");
        EXPECT_EQ(filesIn(local.path()),
                  (std::vector<std::string>{"brightfold.json",
                                            "brightfold.outside-copy-20250615T150640Z.json"}));
        EXPECT_EQ(readAll(kept), theirs);
        auto saved = Json::parse(readAll(path));
        EXPECT_EQ(saved["data"]["incomes"].back()["name"], "Added");
        EXPECT_EQ(s.keptAsidePath(), kept);

        auto banner = storeBanner(s);
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->title, "Your data file was changed outside Brightfold");
        EXPECT_NE(banner->message.find("brightfold.outside-copy-20250615T150640Z.json"),
                  std::string::npos);
        EXPECT_EQ(banner->keptAt, kept);
        EXPECT_TRUE(banner->revealLabel);
        ASSERT_EQ(p.notifications.size(), 1u);

        // The saved copy is the store's own again: another save keeps nothing
        // more, and a second outside copy the same second gets its own name.
        ASSERT_TRUE(s.save().ok());
        EXPECT_EQ(filesIn(local.path()).size(), 2u);
        replaceByRename(path, theirs);
        ASSERT_TRUE(s.save().ok());
        EXPECT_EQ(readAll(local.file("brightfold.outside-copy-20250615T150640Z-2.json")), theirs);
    }
}

// A change of the app's own that could not be written (the disk was full)
// is never dropped for an outside copy: the store does not read it, and the
// save that succeeds keeps it aside.
class FullDisk : public FileSystem {
public:
    bool full = false;
    Result<int> createNew(const std::string& path) override {
        if (full) return fail("cannot create " + path + ": No space left on device");
        return FileSystem::createNew(path);
    }
};

TEST_F(OutsideChanges, AnUnsavedChangeIsNeitherDroppedNorWrittenOverTheOtherCopy) {
    writeAll(file(), fileWithIncome("Acme", 100));
    FullDisk disk;
    DocumentStore s(platform, notifier, file(), disk);
    ASSERT_TRUE(s.open().ok());
    disk.full = true;
    s.doc().incomes.push_back(income("Unsaved"));
    ASSERT_FALSE(s.save().ok());

    const std::string theirs = fileWithIncome("Theirs", 300);
    replaceByRename(file(), theirs);
    EXPECT_FALSE(s.reloadIfChanged());
    EXPECT_EQ(s.doc().incomes.back().name, "Unsaved");

    disk.full = false;
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(readAll(dir.file("brightfold.outside-copy-20250615T150640Z.json")), theirs);
    auto saved = Json::parse(readAll(file()));
    EXPECT_EQ(saved["data"]["incomes"].back()["name"], "Unsaved");
}

TEST_F(OutsideChanges, ADamagedCopyIsKeptAsideAndTheDocumentWrittenBack) {
    writeAll(file(), fileWithIncome("Acme", 100));
    ASSERT_TRUE(store.open().ok());
    const std::string before = readAll(file());
    // A sync tool that stopped half-way.
    const std::string cut = before.substr(0, before.size() / 2);
    replaceByRename(file(), cut);

    EXPECT_FALSE(store.reloadIfChanged());
    EXPECT_EQ(incomeNames(), std::vector<std::string>{"Acme"});
    EXPECT_EQ(readAll(dir.file("brightfold.corrupt-20250615T150640Z.json")), cut);
    EXPECT_EQ(storedIncomeNames(), std::vector<std::string>{"Acme"});
    EXPECT_EQ(Json::parse(readAll(file()))["backupOf"], "laptop");
    auto banner = storeBanner(store);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title, "Your data file was damaged");
    EXPECT_NE(banner->message.find("brightfold.corrupt-20250615T150640Z.json"), std::string::npos);
    ASSERT_EQ(platform.notifications.size(), 1u);

    // The file written back is the store's own: nothing more is kept aside.
    EXPECT_FALSE(store.reloadIfChanged());
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}

TEST_F(OutsideChanges, ARemovedFileIsNotReadAsEmptyAndTheNextSaveWritesIt) {
    writeAll(file(), fileWithIncome("Acme", 100));
    ASSERT_TRUE(store.open().ok());
    std::filesystem::remove(file());
    EXPECT_FALSE(store.reloadIfChanged());
    EXPECT_EQ(incomeNames(), std::vector<std::string>{"Acme"});
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"brightfold.json"});
    EXPECT_EQ(storedIncomeNames(), std::vector<std::string>{"Acme"});
}

// Copies that sync tools leave beside the data file when both computers
// changed it are the user's to merge: never read, moved nor removed.
TEST_F(OutsideChanges, SyncToolsConflictCopiesAreLeftAlone) {
    const std::vector<std::string> conflicts = {
        "brightfold.sync-conflict-20250615-150102-ABCDEFG.json",  // Syncthing
        "brightfold (conflicted copy 2025-06-15).json",           // Dropbox
        "brightfold (conflict 2025-06-15-15-01-02).json",         // Nextcloud
        ".syncthing.brightfold.json.tmp",                         // a transfer under way
    };
    writeAll(file(), fileWithIncome("Acme", 100));
    for (const auto& name : conflicts) writeAll(dir.file(name), fileWithIncome("Conflict", 1));
    ASSERT_TRUE(store.open().ok());
    for (const auto& name : conflicts)
        writeAll(dir.file(name), fileWithIncome("Newer conflict", 2));
    EXPECT_FALSE(store.reloadIfChanged());
    store.doc().incomes.push_back(income("Added"));
    ASSERT_TRUE(store.save().ok());

    EXPECT_EQ(incomeNames(), (std::vector<std::string>{"Acme", "Added"}));
    for (const auto& name : conflicts)
        EXPECT_EQ(readAll(dir.file(name)), fileWithIncome("Newer conflict", 2)) << name;
    EXPECT_EQ(filesIn(dir.path()).size(), conflicts.size() + 1);
    EXPECT_FALSE(storeBanner(store));
}

}  // namespace
