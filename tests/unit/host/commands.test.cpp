/*
 * Sends named commands with JSON arguments to a started Host and checks two things: the reply, and
 * what the host did to a fake platform or to files in a temporary folder. The fake platform keeps
 * titles, policies, events and quits in lists that the tests compare in full, so a call too many
 * shows as well as one missing. Each test gets its own folder, platform and host. Refusals can
 * also be provoked by setting an error text on the platform before the command. Refused commands
 * are checked for what they must leave alone, such as the tray title or an existing file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;
using brightfold::testing::readAll;
using brightfold::testing::TempDir;
using brightfold::testing::writeAll;

namespace {

class HostCommands : public ::testing::Test {
protected:
    // The folder must be set before start(), because the host works on the data file in it. EXPECT
    // is used because the fatal ASSERT macros return from the function, which a constructor does
    // not allow.
    HostCommands() {
        platform.dataDir = dir.path();
        host = std::make_unique<Host>(platform);
        EXPECT_TRUE(host->start().ok());
    }

    // Turns the callback reply into a return value. The reply has to arrive before dispatch()
    // returns, since `out` is read straight after it; a command that answers later counts as a
    // failure here and yields "no reply".
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        std::optional<Result<Json>> out;
        host->dispatch(name, args, [&](Result<Json> r) { out.emplace(std::move(r)); });
        EXPECT_TRUE(out.has_value()) << name << " did not reply";
        return out ? std::move(*out) : Result<Json>(fail("no reply"));
    }

    // Members are destroyed in reverse order, so the host goes first, while the platform it was
    // given and the folder still exist. Keep `host` last.
    TempDir dir;
    FakePlatform platform;
    std::unique_ptr<Host> host;
};

TEST_F(HostCommands, StartMakesProcessAccessory) {
    // Fatal, because front() on an empty vector is undefined. The first policy is the one that
    // counts: start must not begin as a regular app and switch later.
    ASSERT_FALSE(platform.policies.empty());
    EXPECT_EQ(platform.policies.front(), ActivationPolicy::accessory);
}

TEST_F(HostCommands, UnknownCommandAndArgumentErrors) {
    struct Case {
        const char* cmd;
        Json args;
    };
    // Each case has one thing wrong: an unknown name, a name in other letter case with a valid
    // title, a missing argument, a wrong type (the text "true" is not a boolean), or an array in
    // place of the argument object.
    for (const auto& c :
         {Case{"no_such_command", Json::object()}, Case{"Set_Tray_Title", {{"title", "x"}}},
          Case{"set_tray_title", Json::object()}, Case{"set_tray_title", {{"title", 5}}},
          Case{"set_hotkey_enabled", {{"enabled", "true"}}},
          Case{"write_text_file", {{"path", dir.file("a.txt")}}},
          Case{"write_binary_file", {{"path", dir.file("b.bin")}, {"dataBase64", nullptr}}},
          Case{"read_text_file", Json::array({"x"})}}) {
        auto r = call(c.cmd, c.args);
        EXPECT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty());
        }
    }
    // A refusal must come before any effect: no title reached the tray, and neither file was
    // created although its path was valid.
    EXPECT_TRUE(platform.trayTitles.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.bin")));
}

TEST_F(HostCommands, UnregisteredStripeCommandsAreNotAvailableYet) {
    auto r = call("stripe_some_future_command");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "not available yet");
    // The special text belongs to the stripe_ prefix; other unknown names get a different error.
    EXPECT_NE(call("other_future_command").error(), "not available yet");
}

TEST_F(HostCommands, TrayTitleExactlyAsGiven) {
    // Leading and trailing spaces survive, and an empty title is passed on, not skipped.
    ASSERT_TRUE(call("set_tray_title", {{"title", "  $4.2k  "}}).ok());
    ASSERT_TRUE(call("set_tray_title", {{"title", ""}}).ok());
    EXPECT_EQ(platform.trayTitles, (std::vector<std::string>{"  $4.2k  ", ""}));
    // Without a tray the command still succeeds, but nothing is recorded: the count stays at the
    // two titles set above.
    platform.tray = false;
    EXPECT_TRUE(call("set_tray_title", {{"title", "x"}}).ok());
    EXPECT_EQ(platform.trayTitles.size(), 2u);
}

TEST_F(HostCommands, HidePopoverAndOpenMainWindow) {
    // The popover starts visible so that open_main_window has something to hide; showing the main
    // window also focuses it and makes the app a regular one.
    platform.windows[WindowId::popover].visible = true;
    ASSERT_TRUE(call("open_main_window").ok());
    EXPECT_FALSE(*platform.windows[WindowId::popover].visible);
    EXPECT_TRUE(*platform.windows[WindowId::main].visible);
    EXPECT_TRUE(platform.windows[WindowId::main].focused);
    EXPECT_EQ(platform.policies.back(), ActivationPolicy::regular);
    ASSERT_TRUE(call("hide_popover").ok());  // already hidden: nothing breaks
    // JSON null is accepted as arguments by a command that needs none.
    EXPECT_TRUE(call("hide_popover", nullptr).ok());
}

TEST_F(HostCommands, RequestCommandsOpenMainWindowBeforeEvent) {
    struct Case {
        const char* cmd;
        const char* event;
    };
    for (auto c : {Case{"request_add_income", "brightfold://add-income"},
                   Case{"request_add_payment", "brightfold://add-payment"},
                   Case{"request_share", "brightfold://share"}}) {
        // Every round starts from the opposite of the expected state, and with no events, so a
        // pass cannot be left over from the round before.
        platform.windows[WindowId::main].visible = false;
        platform.windows[WindowId::popover].visible = true;
        platform.events.clear();
        ASSERT_TRUE(call(c.cmd).ok());
        EXPECT_TRUE(*platform.windows[WindowId::main].visible);
        EXPECT_FALSE(*platform.windows[WindowId::popover].visible);
        EXPECT_EQ(platform.events, std::vector<std::string>{c.event});
    }
}

TEST_F(HostCommands, QuitEndsWithStatusZero) {
    EXPECT_TRUE(call("quit_app").ok());
    EXPECT_EQ(platform.quits, std::vector<int>{0});
    // The menu item takes the same way out as the command, with status 0. The unknown item is
    // ignored, so the list grows from one entry to two, not three.
    host->onMenuItem("quit");
    host->onMenuItem("unknown");
    EXPECT_EQ(platform.quits, (std::vector<int>{0, 0}));
}

TEST_F(HostCommands, HotkeyRegistrationIsIdempotentAndErrorsPassThrough) {
    ASSERT_TRUE(call("set_hotkey_enabled", {{"enabled", true}}).ok());
    // Enabling twice succeeds but registers once; the count of 1 proves that the second call did
    // not reach the platform's registration.
    ASSERT_TRUE(call("set_hotkey_enabled", {{"enabled", true}}).ok());
    EXPECT_EQ(platform.hotkeyRegistrations, 1);
    // A press toggles the popover.
    platform.hotkeyHandler();
    EXPECT_TRUE(*platform.windows[WindowId::popover].visible);
    ASSERT_TRUE(call("set_hotkey_enabled", {{"enabled", false}}).ok());
    EXPECT_FALSE(platform.hotkeyRegistered());
    // Disabling is not symmetric with enabling: a second disable has nothing to unregister and
    // reports that as an error.
    auto again = call("set_hotkey_enabled", {{"enabled", false}});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "shortcut ctrl+alt+s is not registered");
    platform.hotkeyRefusal = "shortcut already taken";
    auto refused = call("set_hotkey_enabled", {{"enabled", true}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "shortcut already taken");
}

TEST_F(HostCommands, RevealDataFile) {
    ASSERT_TRUE(call("reveal_data_file").ok());  // before the first save too
    EXPECT_EQ(platform.revealed, std::vector<std::string>{dir.path() + "/brightfold.json"});
    platform.revealError = "cannot start the file manager";
    EXPECT_EQ(call("reveal_data_file").error(), "cannot start the file manager");
    // The earlier revealError is still set, yet the reply is the folder's error. So the data
    // folder is asked for on each command, not remembered from start, and before the file manager
    // is tried.
    platform.dataDir = fail("no home folder");
    EXPECT_EQ(call("reveal_data_file").error(), "no home folder");
}

TEST_F(HostCommands, WriteTextFileTruncatesAndReadsBack) {
    const auto path = dir.file("export.csv");
    // The old contents are longer than the new nine bytes, so a write that did not truncate would
    // leave a tail of x's behind.
    writeAll(path, std::string(1000, 'x'));
    ASSERT_TRUE(call("write_text_file", {{"path", path}, {"contents", "a,b\n€1\n"}}).ok());
    EXPECT_EQ(readAll(path), "a,b\n€1\n");
    auto read = call("read_text_file", {{"path", path}});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "a,b\n€1\n");
    ASSERT_TRUE(call("write_text_file", {{"path", path}, {"contents", ""}}).ok());
    EXPECT_EQ(readAll(path), "");
}

TEST_F(HostCommands, FileCommandsDoNotCreateFolders) {
    const auto path = dir.file("missing/sub/out.json");
    auto r = call("write_text_file", {{"path", path}, {"contents", "{}"}});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("No such file"), std::string::npos) << r.error();
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // "AAAA" is valid Base64, so only the missing folder can make this fail.
    EXPECT_FALSE(call("write_binary_file", {{"path", path}, {"dataBase64", "AAAA"}}).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_FALSE(call("read_text_file", {{"path", dir.file("nope.csv")}}).ok());
    // On Linux a folder can be opened for reading and fails only at the read itself, so a
    // successful open is not proof enough.
    EXPECT_FALSE(call("read_text_file", {{"path", dir.path()}}).ok());  // a folder
}

TEST_F(HostCommands, ReadTextFileRefusesInvalidUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // The refused cases cover separate rules of UTF-8. For example, ED A0 80 would be U+D800, a
    // surrogate, and F4 90 80 80 would be U+110000, one past the last code point U+10FFFF.
    for (const auto& c :
         {Case{"latin1", "caf\xE9;12\n", false}, Case{"lone continuation", "a\x80", false},
          Case{"overlong", "\xC0\xAF", false}, Case{"surrogate", "\xED\xA0\x80", false},
          Case{"truncated", "\xE2\x82", false}, Case{"above max", "\xF4\x90\x80\x80", false},
          Case{"euro and emoji", "\xE2\x82\xAC \xF0\x9F\x9A\x80", true},
          Case{"bom", "\xEF\xBB\xBFname", true}, Case{"empty", "", true}}) {
        const auto path = dir.file("in.csv");
        writeAll(path, c.bytes);
        auto r = call("read_text_file", {{"path", path}});
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (r.ok()) {
            // Accepted text comes back byte for byte; the byte order mark is kept, not stripped.
            EXPECT_EQ(r.value().get<std::string>(), c.bytes) << c.name;
        }
    }
}

TEST_F(HostCommands, WriteBinaryFileStrictBase64) {
    struct Case {
        const char* text;
        // An optional keeps apart the empty text, which is valid and writes an empty file, and a
        // refusal.
        std::optional<std::string> bytes;  // nullopt: refused
    };
    // Non-canonical means that bits left over after the last byte are not zero. In "Zm9=" the 9
    // stands for 61, binary 111101, and its low two bits belong to no byte; "Zm8=" ends in 60,
    // binary 111100, and passes.
    for (const auto& c :
         {Case{"", std::string()}, Case{"Zm9v", "foo"}, Case{"Zm8=", "fo"}, Case{"Zg==", "f"},
          Case{"iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"}, Case{"+/+/", "\xfb\xff\xbf"},
          Case{"Zm8", std::nullopt},                                        // padding missing
          Case{"Zg", std::nullopt},                                         // padding missing
          Case{"Zm9v\n", std::nullopt},                                     // line break
          Case{"Zm9v\r\nZg==", std::nullopt}, Case{"Zm 9v", std::nullopt},  // white space
          Case{"Zm9=", std::nullopt},                                       // non-canonical bits
          Case{"Zh==", std::nullopt},                                       // non-canonical bits
          Case{"Z===", std::nullopt},                                       // too much padding
          Case{"Zg==Zg==", std::nullopt},                                   // padding in the middle
          Case{"Z=g=", std::nullopt},                                       // data after padding
          Case{"-_8=", std::nullopt},                                       // URL-safe alphabet
          Case{"Zm9v====", std::nullopt}}) {
        const auto path = dir.file("card.png");
        // All cases share one path. Without the removal, a file written by an accepted case would
        // make the next refused one look as if it had written.
        std::filesystem::remove(path);
        auto r = call("write_binary_file", {{"path", path}, {"dataBase64", c.text}});
        EXPECT_EQ(r.ok(), c.bytes.has_value()) << "'" << c.text << "'";
        if (c.bytes) {
            EXPECT_EQ(readAll(path), *c.bytes) << c.text;
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.text;
        }
    }
}

TEST_F(HostCommands, BadBase64LeavesExistingFileUntouched) {
    const auto path = dir.file("card.png");
    // The text must be judged before the file is touched: opening it for writing first would
    // already have emptied it.
    writeAll(path, "old contents");
    EXPECT_FALSE(call("write_binary_file", {{"path", path}, {"dataBase64", "Zm8"}}).ok());
    EXPECT_EQ(readAll(path), "old contents");
}

TEST_F(HostCommands, DocumentClockAndStoreStatus) {
    auto doc = call("document_get");
    ASSERT_TRUE(doc.ok());
    // The reply is the document itself, with settings at the top level, not wrapped in "data" as
    // in the saved file.
    EXPECT_TRUE(doc.value().contains("settings"));
    EXPECT_EQ(call("clock_now").value(), Json(platform.wall));
    auto status = call("store_status");
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status.value()["ready"], true);
    EXPECT_TRUE(status.value()["problem"].is_null());
}

}  // namespace
