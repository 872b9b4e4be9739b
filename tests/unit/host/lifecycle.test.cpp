/*
 * Drives a Host through the events of its life: start, pages loading, tray clicks, focus loss,
 * closing, menu items, and changes to the data file from outside. The tests call the host's
 * handlers in the order a desktop would, then read the fake platform's windows, timers and events,
 * or the file on disk. Time moves only when a test adds to platform.mono, and watch callbacks run
 * only when a test calls them. The last test builds its own hosts, because its data file has to be
 * in place before start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/store/store.hpp"
#include "host/host.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;
using brightfold::testing::readAll;
using brightfold::testing::TempDir;

namespace {

class HostLifecycle : public ::testing::Test {
protected:
    // Starts on an empty folder, so every test in this fixture begins as a first launch with no
    // data file.
    HostLifecycle() {
        platform.dataDir = dir.path();
        host = std::make_unique<Host>(platform);
        EXPECT_TRUE(host->start().ok());
    }
    TempDir dir;
    FakePlatform platform;
    std::unique_ptr<Host> host;
};

TEST_F(HostLifecycle, NothingVisibleAfterStart) {
    EXPECT_FALSE(*platform.windows[WindowId::main].visible);
    EXPECT_FALSE(*platform.windows[WindowId::popover].visible);
    // Starting alone does not save; the first write waits until a page has loaded.
    EXPECT_FALSE(std::filesystem::exists(dir.file("brightfold.json")));
}

TEST_F(HostLifecycle, FirstMainPageStartSavesOnceAndOpensMainWindow) {
    host->onPageLoaded("main");
    const auto file = dir.file("brightfold.json");
    ASSERT_TRUE(std::filesystem::exists(file));
    // Json::parse throws on malformed text, so this also proves that the save left a complete
    // file.
    auto stored = Json::parse(readAll(file));
    EXPECT_EQ(stored["data"]["settings"]["firstLaunchDone"], true);
    EXPECT_TRUE(*platform.windows[WindowId::main].visible);
    EXPECT_EQ(platform.policies.back(), ActivationPolicy::regular);
    EXPECT_FALSE(platform.trayTitles.empty());
    EXPECT_EQ(platform.events, std::vector<std::string>{"brightfold://data-changed"});

    // A later start of the main page (another process) does not open it again.
    platform.windows[WindowId::main].visible = false;
    // A second host on the same folder stands for a new process: it shares nothing with the first
    // but the file, so it can know of the first launch only from the saved flag.
    FakePlatform second;
    second.dataDir = dir.path();
    Host again(second);
    ASSERT_TRUE(again.start().ok());
    again.onPageLoaded("main");
    EXPECT_FALSE(*second.windows[WindowId::main].visible);
    EXPECT_TRUE(second.events.empty());
    // The tray title is still pushed once, though nothing was saved and no event was sent.
    EXPECT_EQ(second.trayTitles.size(), 1u);
}

TEST_F(HostLifecycle, FirstLaunchOpensMainWindowWhenThePopoverStartsFirst) {
    // A desktop makes the main page only when its window shows: the popover's
    // start is the one that opens it, once.
    host->onPageLoaded("popover");
    EXPECT_TRUE(*platform.windows[WindowId::main].visible);
    auto stored = Json::parse(readAll(dir.file("brightfold.json")));
    EXPECT_EQ(stored["data"]["settings"]["firstLaunchDone"], true);
    // Hidden by hand, so that either page opening the window again would show. Both pages go by
    // the same flag, whichever loads first.
    platform.windows[WindowId::main].visible = false;
    host->onPageLoaded("main");
    host->onPageLoaded("popover");
    EXPECT_FALSE(*platform.windows[WindowId::main].visible);
}

TEST_F(HostLifecycle, PopoverStartPushesHotkeyRecordsMonthAndStartsHourlyTimer) {
    host->onPageLoaded("popover");
    EXPECT_TRUE(platform.hotkeyRegistered());
    EXPECT_TRUE(host->store().doc().settings.lastRecapMonth.has_value());
    ASSERT_EQ(platform.timers.size(), 1u);
    // An hour in milliseconds: 60 × 60 × 1000. The size was asserted above because indexing an
    // empty vector is undefined.
    EXPECT_EQ(platform.timers[0].first, 3'600'000);
    host->onPageLoaded("popover");  // a reload of the page: one timer only
    EXPECT_EQ(platform.timers.size(), 1u);
    EXPECT_TRUE(platform.notifications.empty());  // first run only records the month
}

TEST_F(HostLifecycle, HotkeySettingOffIsPushedAsUnregister) {
    // Changed in memory after start and before the page loads, so the popover's start must read
    // the setting at that moment. With the default setting the same call registers the shortcut,
    // as the test above shows.
    host->store().doc().settings.hotkeyEnabled = false;
    host->onPageLoaded("popover");
    EXPECT_FALSE(platform.hotkeyRegistered());
}

TEST_F(HostLifecycle, FocusLossStampsAndSwallowsTheSameClick) {
    // The cursor lies inside the tray item used below, which spans x 1000 to 1020 and y 0 to 24.
    platform.cursor = Point{1010, 10};
    host->onTrayActivate({1000, 0, 20, 24});
    EXPECT_TRUE(*platform.windows[WindowId::popover].visible);
    // Clicking the tray item while the popover is open: focus loss first...
    platform.mono += 5000;
    // Losing focus hides the popover and stamps the time; the click that follows is judged by its
    // distance from that stamp.
    host->onPopoverFocusLost();
    EXPECT_FALSE(*platform.windows[WindowId::popover].visible);
    EXPECT_EQ(host->popoverState().lastHidden(), platform.mono);
    // ...then the click, 40 ms later, must not reopen it.
    platform.mono += 40;
    host->onTrayActivate({1000, 0, 20, 24});
    EXPECT_FALSE(*platform.windows[WindowId::popover].visible);
    // Now 440 ms after the hide, this is a click of its own and opens the popover. The limit
    // therefore lies above 40 ms and no higher than 440 ms.
    platform.mono += 400;
    host->onTrayActivate({1000, 0, 20, 24});
    EXPECT_TRUE(*platform.windows[WindowId::popover].visible);
}

TEST_F(HostLifecycle, CloseHidesMainAndMenuOpenShowsItAgain) {
    host->onMenuItem("open");
    EXPECT_TRUE(*platform.windows[WindowId::main].visible);
    EXPECT_EQ(platform.policies.back(), ActivationPolicy::regular);
    // Closing only hides: the window still exists afterwards, which lets the menu show it again,
    // and the app drops back to accessory while no main window is visible.
    host->onMainCloseRequested();
    EXPECT_FALSE(*platform.windows[WindowId::main].visible);
    EXPECT_EQ(platform.policies.back(), ActivationPolicy::accessory);
    EXPECT_TRUE(platform.windows[WindowId::main].exists);
    host->onMenuItem("open");
    EXPECT_TRUE(*platform.windows[WindowId::main].visible);
    EXPECT_TRUE(platform.windows[WindowId::main].focused);
}

TEST_F(HostLifecycle, PageReadyCommandValidatesPage) {
    std::optional<Result<Json>> out;
    host->dispatch("page_ready", {{"page", "settings"}},
                   [&](Result<Json> r) { out.emplace(std::move(r)); });
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->ok());
    // Emptied so that the check below cannot read the first reply. The accepted page name then has
    // the same effect as onPageLoaded("popover"): the shortcut is registered.
    out.reset();
    host->dispatch("page_ready", {{"page", "popover"}},
                   [&](Result<Json> r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out->ok());
    EXPECT_TRUE(platform.hotkeyRegistered());
}

// The data file is watched from the start; a change the watch reports is
// read and shown.
TEST_F(HostLifecycle, TheDataFileIsWatchedAndAnOutsideCopyRead) {
    // The watch is set during start, when the data file does not exist yet, so the file's first
    // appearance can be reported too.
    ASSERT_EQ(platform.watches.size(), 1u);
    EXPECT_EQ(platform.watches[0].first, dir.file("brightfold.json"));
    {
        // The inner scope closes the stream, which flushes the text to disk before the callback
        // reads it. The file holds no settings, and it is still accepted.
        std::ofstream out(dir.file("brightfold.json"));
        out << R"({"data":{"incomes":[{"id":"r1","name":"Restored","amount":70,"cadence":"monthly",)"
               R"("createdAt":"2025-01-01T00:00:00.000Z"}]}})";
    }
    platform.events.clear();
    // Runs the callback the host handed over, in place of a report from the system.
    platform.watches[0].second();
    // Starts as a failure, so a command that never replies fails the assertion below.
    Result<Json> doc = fail("no reply");
    host->dispatch("document_get", Json::object(), [&](Result<Json> r) { doc = std::move(r); });
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value()["incomes"][0]["name"], "Restored");
    EXPECT_EQ(platform.events, std::vector<std::string>{"brightfold://data-changed"});
}

}  // namespace

// A damaged data file: the app starts, the banner says where the file was
// kept, and its button shows that file in the file manager.
TEST(HostDamagedFile, BannerAndShowInFileManager) {
    TempDir dir;
    {
        std::ofstream out(dir.file("brightfold.json"));
        // 200 << 10 is 204,800 opening brackets, none of them closed: invalid JSON, and nested so
        // deeply that a parser recursing once per bracket could run out of stack.
        out << std::string(200 << 10, '[');
    }
    FakePlatform platform;
    platform.dataDir = dir.path();
    Host host(platform);
    ASSERT_TRUE(host.start().ok());
    auto call = [&](const std::string& name) {
        Result<Json> out = fail("no reply");
        host.dispatch(name, Json::object(), [&](Result<Json> r) { out = std::move(r); });
        return out;
    };
    const Json banner = call("store_banner").value();
    ASSERT_TRUE(banner.is_object());
    EXPECT_EQ(banner["title"], "Your data file was damaged");
    // keptAt is the full path, while the message needs to contain only the file name. The kept
    // file stays in the data folder, and its bytes are unchanged.
    const std::string kept = banner["keptAt"].get<std::string>();
    EXPECT_EQ(std::filesystem::path(kept).parent_path(), std::filesystem::path(dir.path()));
    EXPECT_NE(
        banner["message"].get<std::string>().find(std::filesystem::path(kept).filename().string()),
        std::string::npos);
    EXPECT_EQ(banner["revealLabel"], "Show in File Manager");
    EXPECT_EQ(readAll(kept), std::string(200 << 10, '['));

    ASSERT_TRUE(call("reveal_kept_file").ok());
    EXPECT_EQ(platform.revealed, std::vector<std::string>{kept});

    // A healthy start has no banner and nothing to show.
    TempDir healthy;
    FakePlatform other;
    other.dataDir = healthy.path();
    Host fine(other);
    ASSERT_TRUE(fine.start().ok());
    Result<Json> none = fail("no reply");
    fine.dispatch("store_banner", Json::object(), [&](Result<Json> r) { none = std::move(r); });
    EXPECT_TRUE(none.value().is_null());
    // `none` still holds the successful null from the call before, so the failure checked below
    // can only come from this reply.
    fine.dispatch("reveal_kept_file", Json::object(), [&](Result<Json> r) { none = std::move(r); });
    EXPECT_FALSE(none.ok());
}
