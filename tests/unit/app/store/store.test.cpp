/*
 * Runs DocumentStore on files in temporary directories and checks what open and save leave on
 * disk, in memory and on the fake platform. A test opens a store, changes the document through
 * doc() and calls save, which writes the file, adds a history entry for a note that is not empty,
 * stamps reached goals and announces the change. The expected times come from the fake platform's
 * clock. Two tests interrupt a save, one with a file system that fails at a chosen step and one by
 * killing a child process, and both expect a complete document afterwards.
 */
#include "app/store/store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "app/notifier.hpp"
#include "app/store/files.hpp"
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

// The cadence is monthly, so the amount is also what the income adds to the MRR: 1200 here is 1200
// there. The id is the same at each call, so tests that add several incomes hold records with
// equal ids.
Income monthlyIncome(double amount) {
    Income i;
    i.id = "a1b2c3d4";
    i.name = "Acme retainer";
    i.amount = amount;
    i.cadence = "monthly";
    i.createdAt = "2025-01-01T00:00:00.000Z";
    return i;
}

// `achievedAt` is not set, so a save may stamp the goal. With the metric "arr" the target is
// measured against twelve times the MRR.
Goal goal(const std::string& name, double target, const std::string& metric = "mrr") {
    Goal g;
    g.id = newId();
    g.name = name;
    g.metric = metric;
    g.target = target;
    g.createdAt = "2025-01-01T00:00:00.000Z";
    return g;
}

class StoreTest : public ::testing::Test {
protected:
    std::string file() const { return dir.file("brightfold.json"); }
    // Stores made here share the fixture's platform, notifier and file, so a second one shows what
    // a restart would read. A file system passed in has to outlive the store.
    DocumentStore makeStore(FileSystem& fs = posixFileSystem()) {
        return DocumentStore(platform, notifier, file(), fs);
    }

    TempDir dir;
    FakePlatform platform;
    Notifier notifier{platform};
};

TEST_F(StoreTest, FirstStartGivesDefaultsAndCreatesFileOnFirstSave) {
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    EXPECT_TRUE(store.ready());
    EXPECT_FALSE(store.loadProblem());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(toJson(store.doc()), toJson(defaultDocument()));

    store.doc().settings.firstLaunchDone = true;
    ASSERT_TRUE(store.save().ok());
    auto stored = Json::parse(readAll(file()));
    ASSERT_TRUE(stored.contains("data"));
    EXPECT_EQ(stored["data"]["settings"]["firstLaunchDone"], true);
    EXPECT_TRUE(stored["data"]["history"].empty());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"brightfold.json"});

    // Another store on the same file reads back what was saved.
    auto reopened = makeStore();
    ASSERT_TRUE(reopened.open().ok());
    EXPECT_EQ(toJson(reopened.doc()), toJson(store.doc()));
}

TEST_F(StoreTest, NoteAppendsOneHistoryEntryWithMrrAfterTheChange) {
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    store.doc().incomes.push_back(monthlyIncome(1200));
    ASSERT_TRUE(store.save("Added Acme retainer").ok());
    // Neither a save without a note nor one with an empty note adds an entry, so the count stays
    // at one.
    ASSERT_TRUE(store.save().ok());
    ASSERT_TRUE(store.save("").ok());
    ASSERT_EQ(store.doc().history.size(), 1u);
    const auto& h = store.doc().history[0];
    EXPECT_EQ(h.note, "Added Acme retainer");
    EXPECT_DOUBLE_EQ(h.mrr, 1200);
    EXPECT_EQ(h.at, "2025-06-15T15:06:40.000Z");
    auto stored = Json::parse(readAll(file()));
    EXPECT_EQ(stored["data"]["history"].size(), 1u);
}

TEST_F(StoreTest, SaveAnnouncesChangeAndPushesTrayTitle) {
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    store.doc().incomes.push_back(monthlyIncome(4250));
    ASSERT_TRUE(store.save("Added Acme retainer").ok());
    EXPECT_EQ(platform.events, std::vector<std::string>{"brightfold://data-changed"});
    ASSERT_FALSE(platform.trayTitles.empty());
    EXPECT_EQ(platform.trayTitles.back(), trayTitle(store.doc(), platform.wall));
}

TEST_F(StoreTest, ReachedGoalsAreStampedAndAnnouncedOnce) {
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    auto& doc = store.doc();
    doc.goals.push_back(goal("Q4 revenue target", 10000));
    doc.goals.push_back(goal("Ramen profitable", 120000, "arr"));
    doc.goals.push_back(goal("Zero", 0));
    doc.goals.push_back(goal("Far away", 1e9));
    // 9,000 a month is 108,000 a year, short of both 10,000 MRR and 120,000 ARR. The goal with
    // target 0 must stay unstamped although 9,000 is above it.
    doc.incomes.push_back(monthlyIncome(9000));
    ASSERT_TRUE(store.save("Added Acme retainer").ok());
    EXPECT_FALSE(doc.goals[0].achievedAt);
    EXPECT_TRUE(platform.notifications.empty());

    // Both targets are now met exactly, so being equal counts as reached.
    doc.incomes[0].amount = 10000;
    ASSERT_TRUE(store.save("Changed Acme retainer").ok());
    EXPECT_EQ(doc.goals[0].achievedAt, "2025-06-15T15:06:40.000Z");
    EXPECT_TRUE(doc.goals[1].achievedAt);   // 10,000 MRR = 120,000 ARR
    EXPECT_FALSE(doc.goals[2].achievedAt);  // target 0 is never reached
    EXPECT_FALSE(doc.goals[3].achievedAt);
    ASSERT_EQ(platform.notifications.size(), 2u);
    EXPECT_EQ(platform.notifications[0].title, "Goal reached");
    EXPECT_EQ(platform.notifications[0].body, "Q4 revenue target: $10,000 MRR");
    EXPECT_EQ(platform.notifications[1].body, "Ramen profitable: $120,000 ARR");

    // A minute later a second stamp would read 15:07:40, so the unchanged time below shows that a
    // goal once stamped is left alone.
    platform.wall += 60'000;
    ASSERT_TRUE(store.save("Updated Acme retainer").ok());
    EXPECT_EQ(platform.notifications.size(), 2u);
    EXPECT_EQ(doc.goals[0].achievedAt, "2025-06-15T15:06:40.000Z");

    // Stamps survive on disk.
    auto stored = Json::parse(readAll(file()));
    EXPECT_EQ(stored["data"]["goals"][0]["achievedAt"], "2025-06-15T15:06:40.000Z");
}

TEST_F(StoreTest, GoalNotificationOffStillStamps) {
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    store.doc().settings.notifyGoal = false;
    store.doc().settings.currency = "EUR";
    store.doc().goals.push_back(goal("First 100", 100));
    // 150 is above the target of 100, so the goal is reached; the setting holds back the
    // notification but not `achievedAt`.
    store.doc().incomes.push_back(monthlyIncome(150));
    ASSERT_TRUE(store.save().ok());
    EXPECT_TRUE(store.doc().goals[0].achievedAt);
    EXPECT_TRUE(platform.notifications.empty());
}

TEST_F(StoreTest, UnknownKeysSurviveLoadAndSave) {
    // Unknown keys sit at four levels: beside "data", in the document, in the settings and in an
    // income.
    writeAll(
        file(),
        R"({"data":{"version":3,"incomes":[{"id":"0badc0de","name":"Old","amount":10,)"
        R"("cadence":"monthly","active":true,"createdAt":"2025-01-01T00:00:00.000Z","tier":"gold"}],)"
        R"("futureList":[1,2,{"x":null}],"settings":{"currency":"GBP","beta":{"on":true}}},)"
        R"("meta":{"writer":"elsewhere"}})");
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    EXPECT_EQ(store.doc().settings.currency, "GBP");
    ASSERT_TRUE(store.save("Updated Old").ok());
    auto stored = Json::parse(readAll(file()));
    EXPECT_EQ(stored["meta"]["writer"], "elsewhere");
    EXPECT_EQ(stored["data"]["version"], 3);
    EXPECT_EQ(stored["data"]["futureList"], Json::parse(R"([1,2,{"x":null}])"));
    EXPECT_EQ(stored["data"]["settings"]["beta"]["on"], true);
    EXPECT_EQ(stored["data"]["incomes"][0]["tier"], "gold");
}

// The bad file is renamed on open and the store goes on with defaults; its bytes are compared
// after a save to show that the save made a new file. The last text has balanced brackets, so it
// is well-formed JSON 102,400 lists deep, and is put aside all the same.
TEST_F(StoreTest, UnparsableFileIsKeptAsideNeverOverwritten) {
    // Not JSON, not an object, a "data" that is not a document, and 200 KB of
    // nesting (which once overflowed the stack at every start).
    for (const std::string& bad :
         {std::string("{\"data\": {\"incomes\": [ "), std::string("[1,2,3]"), std::string(""),
          std::string("caf\xE9"), std::string("{\"data\": [{\"id\": \"a\"}]}"),
          std::string("{\"data\": 5}"), std::string("{\"data\": \"{}\"}"),
          std::string(200 << 10, '['),
          "{\"data\": {\"incomes\": " + std::string(100 << 10, '[') + std::string(100 << 10, ']') +
              "}}"}) {
        // A fresh directory for each text, because the name of the file put aside comes from the
        // fake clock and would otherwise clash.
        TempDir local;
        const auto path = local.file("brightfold.json");
        writeAll(path, bad);
        FakePlatform p;
        Notifier n(p);
        DocumentStore store(p, n, path);
        ASSERT_TRUE(store.open().ok());
        EXPECT_TRUE(store.ready());
        ASSERT_TRUE(store.loadProblem());
        EXPECT_NE(store.loadProblem()->find("brightfold.corrupt-"), std::string::npos);
        ASSERT_EQ(p.notifications.size(), 1u);
        EXPECT_EQ(toJson(store.doc()), toJson(defaultDocument()));

        auto names = filesIn(local.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], "brightfold.corrupt-20250615T150640Z.json");
        ASSERT_TRUE(store.save("Added X").ok());
        EXPECT_EQ(readAll(local.file(names[0])), bad);
        EXPECT_TRUE(Json::parse(readAll(path)).contains("data"));

        // A second bad file the same second gets its own name.
        writeAll(path, bad);
        DocumentStore second(p, n, path);
        ASSERT_TRUE(second.open().ok());
        EXPECT_TRUE(
            std::filesystem::exists(local.file("brightfold.corrupt-20250615T150640Z-2.json")));
        EXPECT_EQ(readAll(local.file(names[0])), bad);
    }
}

TEST_F(StoreTest, LeftoverTemporaryFilesAreRemovedOnOpen) {
    writeAll(file(), R"({"data":{}})");
    // Stands for a half-written file of an earlier save, which open deletes; notes.txt shows that
    // an unrelated file in the directory stays.
    writeAll(dir.file(".brightfold.json.tmp-123abc"), "{\"data\":");
    writeAll(dir.file("notes.txt"), "mine");
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"brightfold.json", "notes.txt"}));
}

// File operations that fail at one chosen step; everything else is real.
class FailingFileSystem : public FileSystem {
public:
    enum class Step { none, create, write, flush, close, rename, read };
    // Checked at each call, so a test can let a first save pass and then switch a failure on and
    // off for the same store.
    Step failAt = Step::none;

    Result<std::optional<std::string>> readFile(const std::string& path) override {
        if (failAt == Step::read) return fail("cannot read " + path + ": Input/output error");
        return FileSystem::readFile(path);
    }
    Result<int> createNew(const std::string& path) override {
        if (failAt == Step::create) return fail("cannot create " + path + ": Permission denied");
        return FileSystem::createNew(path);
    }
    Status writeAll(int fd, std::string_view bytes) override {
        // Half the bytes really reach the file, so the store has a partial temporary file to clear
        // away.
        if (failAt == Step::write) {
            // Disk full half-way through.
            (void)FileSystem::writeAll(fd, bytes.substr(0, bytes.size() / 2));
            return fail("cannot write: No space left on device");
        }
        return FileSystem::writeAll(fd, bytes);
    }
    Status flush(int fd) override {
        if (failAt == Step::flush) return fail("cannot flush to disk: Input/output error");
        return FileSystem::flush(fd);
    }
    Status close(int fd) override {
        // The descriptor is closed for real even when a failure is reported, so the failing case
        // does not leak it.
        Status real = FileSystem::close(fd);
        if (failAt == Step::close) return fail("cannot close: Input/output error");
        return real;
    }
    Status rename(const std::string& from, const std::string& to) override {
        if (failAt == Step::rename)
            return fail("cannot rename to " + to + ": Device or resource busy");
        return FileSystem::rename(from, to);
    }
};

TEST_F(StoreTest, FailedSaveReportsAndLeavesOldFileByteIdentical) {
    using Step = FailingFileSystem::Step;
    // Step::read is left out, as it concerns opening and has a test of its own.
    for (auto step : {Step::create, Step::write, Step::flush, Step::close, Step::rename}) {
        TempDir local;
        const auto path = local.file("brightfold.json");
        FailingFileSystem fs;
        FakePlatform p;
        Notifier n(p);
        DocumentStore store(p, n, path, fs);
        ASSERT_TRUE(store.open().ok());
        store.doc().incomes.push_back(monthlyIncome(100));
        ASSERT_TRUE(store.save("Added Acme retainer").ok());
        const std::string before = readAll(path);
        p.events.clear();
        p.trayTitles.clear();

        fs.failAt = step;
        store.doc().incomes.push_back(monthlyIncome(900));
        Status s = store.save("Added Second");
        ASSERT_FALSE(s.ok()) << int(step);
        EXPECT_NE(s.error().find("Could not save"), std::string::npos);
        EXPECT_EQ(readAll(path), before) << int(step);
        // The temporary file has to be gone as well, whichever step failed after it was created.
        EXPECT_EQ(filesIn(local.path()), std::vector<std::string>{"brightfold.json"}) << int(step);
        EXPECT_TRUE(p.events.empty());
        // The change stays in memory and the next save writes it.
        EXPECT_EQ(store.doc().incomes.size(), 2u);
        fs.failAt = Step::none;
        ASSERT_TRUE(store.save().ok());
        EXPECT_EQ(Json::parse(readAll(path))["data"]["incomes"].size(), 2u);
    }
}

TEST_F(StoreTest, UnreadableFileKeepsStoreClosedAndUntouched) {
    writeAll(file(), R"({"data":{"incomes":[]}})");
    FailingFileSystem fs;
    // A read error says nothing about the content, so unlike an unparsable file this one is
    // neither renamed nor replaced: open fails, the store is not ready and save is refused.
    fs.failAt = FailingFileSystem::Step::read;
    auto store = makeStore(fs);
    EXPECT_FALSE(store.open().ok());
    EXPECT_FALSE(store.ready());
    EXPECT_TRUE(store.loadProblem());
    EXPECT_FALSE(store.save("Added X").ok());
    EXPECT_EQ(readAll(file()), R"({"data":{"incomes":[]}})");
}

// A process that keeps saving is killed at random moments; the file must
// always be a complete document, the old one or a newer one.
TEST_F(StoreTest, KilledMidSaveLeavesACompleteDocument) {
    {
        // The first save puts one entry into the history, which is where lastHistory starts. The
        // block ends this store before the children open the file.
        auto store = makeStore();
        ASSERT_TRUE(store.open().ok());
        ASSERT_TRUE(store.save("Added start").ok());
    }
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 8000);
    size_t lastHistory = 1;
    int sawGrowth = 0;
    for (int round = 0; round < 300; ++round) {
        // The child builds its own platform, notifier and store and does not return to the test:
        // it leaves by _exit or by the signal. _exit runs no destructors or exit handlers, so the
        // child does not clean up what belongs to the parent.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FakePlatform p;
            Notifier n(p);
            DocumentStore store(p, n, file());
            if (!store.open().ok()) _exit(2);
            for (int i = 0;; ++i) {
                // Vary the size so a truncated write could not look complete.
                store.doc().incomes.push_back(monthlyIncome(i % 7 + 1));
                // Clearing above 40 incomes keeps the list short and can make a newer document
                // smaller than the one it replaces.
                if (store.doc().incomes.size() > 40) store.doc().incomes.clear();
                (void)store.save("Added round " + std::to_string(i));
            }
        }
        // Applies to 15 of the 300 rounds (0, 20, up to 280) and waits up to 5000 turns of about 1
        // ms for a longer history. Parsing without exceptions turns a broken text into a discarded
        // value, which counts as not yet.
        if (round % 20 == 0) {
            // Now and then let the child finish at least one save first, so
            // the test also sees documents replaced while it kills at random.
            for (int waited = 0; waited < 5000; ++waited) {
                Json now = Json::parse(readAll(file()), nullptr, false);
                if (!now.is_discarded() && now["data"]["history"].size() > lastHistory) break;
                usleep(1000);
            }
        }
        usleep(static_cast<useconds_t>(delayUs(rng)));
        // SIGKILL cannot be caught, so the child stops wherever it is. waitpid then makes sure
        // that it is gone before the file is read.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string text = readAll(file());
        Json parsed = Json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << "round " << round << ": " << text.size() << " bytes";
        ASSERT_TRUE(parsed.contains("data"));
        const size_t history = parsed["data"]["history"].size();
        // Each child opens the last document and adds an entry with each save, so a shorter
        // history would mean that an older document came back.
        ASSERT_GE(history, lastHistory) << "round " << round;
        if (history > lastHistory) sawGrowth++;
        lastHistory = history;
    }
    // Without this the test would also pass if no child ever finished a save.
    EXPECT_GT(sawGrowth, 0);
    // Leftover temporary files of killed saves are cleared by the next open.
    auto store = makeStore();
    ASSERT_TRUE(store.open().ok());
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"brightfold.json"});
}

}  // namespace
