// The desktop application on a session bus with no tray host at start (a bare
// window manager, GNOME without its AppIndicator support): it shows its main
// window, says once what to install, and moves to the tray when a watcher
// appears. The same run binds the global shortcut through a fake
// GlobalShortcuts portal, as on Wayland.
//
// Run by run_desktop_test.sh with the path of `brightfold` as the argument.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/json.hpp"
#include "desktop_peers.hpp"
#include "desktop_session.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

std::string gAppPath;
// Differs from the name in tray_host.test.cpp, so control calls of the two programs cannot reach
// each other's process.
constexpr const char* kControlName = "io.brightfold.TestControl.TrayMissing";

// One process serves all tests, and they follow a story: started without a tray, closed, used
// through the portal, and finally given a watcher. The last test changes the situation for good,
// so it has to stay last.
class TrayMissing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new DesktopSession("tray-missing");
        bus_ = session_->bus();
        ASSERT_NE(bus_, nullptr) << "no session bus: run under dbus-run-session";
        // The peers for notifications and shortcuts exist before the application starts, but no
        // Watcher is made here. Its absence is the condition under test.
        notifications_ = new NotificationDaemon(bus_);
        portal_ = new ShortcutPortal(bus_);
        pumpFor(100);

        session_->seed(
            R"({"data": {"settings": {"firstLaunchDone": true, "hotkeyEnabled": true}}})");

        // Standard error is piped because one test counts the warnings written to it.
        GSubprocessLauncher* launcher =
            session_->launcher(G_SUBPROCESS_FLAGS_STDERR_PIPE, kControlName);
        g_subprocess_launcher_setenv(launcher, "BRIGHTFOLD_TEST_SHORTCUT", "portal", TRUE);
        GError* error = nullptr;
        app_ = g_subprocess_launcher_spawn(launcher, &error, gAppPath.c_str(), nullptr);
        g_object_unref(launcher);
        ASSERT_NE(app_, nullptr) << (error ? error->message : "spawn failed");
        // Reading starts right after the spawn, so that a full pipe cannot stall the application.
        readStderr();

        // The seeded settings say that the first launch is done, so the window shown here is due
        // to the missing tray and not to a first run.
        ASSERT_TRUE(waitUntil([] { return mainVisible(); }, 60000))
            << "the main window was never shown";
    }

    static void TearDownTestSuite() {
        if (app_) {
            g_subprocess_force_exit(app_);
            waitUntil(
                [] {
                    return g_subprocess_get_if_exited(app_) || g_subprocess_get_if_signaled(app_);
                },
                5000);
            g_object_unref(app_);
        }
        // Still null if the last test did not get as far as creating it, which delete accepts.
        delete watcher_;
        delete portal_;
        delete notifications_;
        delete session_;
    }

    // Collects the application's standard error as it comes.
    static void readStderr() {
        // Each finished read appends its bytes and starts the next one, so a single read is
        // pending at a time and the static buffer can be reused. End of file (0) or an error (-1)
        // ends the chain. The callback runs only while events are pumped, so checks on stderr_
        // need a waitUntil or pumpFor before them.
        GInputStream* in = g_subprocess_get_stderr_pipe(app_);
        static char buffer[4096];
        g_input_stream_read_async(
            in, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer) {
                const gssize n =
                    g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
                if (n <= 0) return;
                stderr_.append(buffer, static_cast<size_t>(n));
                readStderr();
            },
            nullptr);
    }

    // Stays silent on failure and returns null, as it is polled before the control service exists.
    // Callers must handle null and release a reply they get.
    static GVariant* control(const char* method, GVariant* params, const char* replyType) {
        GError* error = nullptr;
        GVariant* reply = session_->control(kControlName, method, params, replyType, &error);
        if (error) g_error_free(error);  // not up yet
        return reply;
    }

    // False means either hidden or no answer, which suits polling during the start.
    static bool visible(const char* window) {
        GVariant* reply = control("WindowState", g_variant_new("(s)", window), "(bbiiii)");
        if (!reply) return false;
        gboolean shown = FALSE;
        g_variant_get(reply, "(bbiiii)", &shown, nullptr, nullptr, nullptr, nullptr, nullptr);
        g_variant_unref(reply);
        return shown == TRUE;
    }
    static bool mainVisible() { return visible("main"); }

    static bool hotkeyRegistered() {
        GVariant* reply = control("HotkeyRegistered", nullptr, "(b)");
        gboolean value = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &value);
            g_variant_unref(reply);
        }
        return value == TRUE;
    }

    static Json eval(const char* window, const std::string& body) {
        return evalResult(control("Eval", g_variant_new("(ss)", window, body.c_str()), "(s)"));
    }

    // Counts lines and not occurrences: a line holding the text twice counts once. A last line
    // without a newline counts as well, which is why the first test looks for the newline
    // separately.
    static int linesContaining(const std::string& text) {
        int count = 0;
        std::size_t start = 0;
        while (start < stderr_.size()) {
            std::size_t end = stderr_.find('\n', start);
            const std::string line =
                stderr_.substr(start, end == std::string::npos ? end : end - start);
            if (line.find(text) != std::string::npos) ++count;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return count;
    }

    static inline DesktopSession* session_ = nullptr;
    static inline GDBusConnection* bus_ = nullptr;
    static inline NotificationDaemon* notifications_ = nullptr;
    static inline ShortcutPortal* portal_ = nullptr;
    static inline Watcher* watcher_ = nullptr;
    static inline GSubprocess* app_ = nullptr;
    static inline std::string stderr_;
};

TEST_F(TrayMissing, ShowsTheMainWindowAndSaysOnceWhatToInstall) {
    EXPECT_TRUE(mainVisible());
    ASSERT_TRUE(waitUntil([] { return !notifications_->shown.empty(); }, 10000))
        << "no notification was sent";
    // Leaves time for an unwanted second notification to arrive before the count is checked.
    pumpFor(500);
    ASSERT_EQ(notifications_->shown.size(), 1u);
    EXPECT_NE(notifications_->shown[0].body.find("AppIndicator/KStatusNotifierItem"),
              std::string::npos)
        << notifications_->shown[0].body;

    // One line on standard error, ended by its newline.
    ASSERT_TRUE(waitUntil([] { return linesContaining("no tray host") == 1; }, 5000)) << stderr_;
    const std::size_t at = stderr_.find("no tray host");
    EXPECT_NE(stderr_.find('\n', at), std::string::npos)
        << "the warning does not end with a newline";
}

TEST_F(TrayMissing, ClosingTheMainWindowLeavesItReachable) {
    GVariant* reply = control("Close", g_variant_new("(s)", "main"), nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    // Gives the window time to disappear, so that the check does not pass just because the close
    // is still under way.
    pumpFor(1000);
    // Minimised, not hidden: without a tray nothing could bring it back.
    EXPECT_TRUE(mainVisible());
}

TEST_F(TrayMissing, ShortcutIsBoundThroughThePortalAndTogglesThePopover) {
    ASSERT_TRUE(waitUntil([] { return !portal_->bound.empty(); }, 30000))
        << "the portal was never asked to bind";
    // Exactly one binding is expected, and the entries read below exist only if this holds.
    ASSERT_EQ(portal_->bound.size(), 1u);
    EXPECT_EQ(portal_->bound[0].first, "toggle-popover");
    EXPECT_EQ(portal_->bound[0].second, "CTRL+ALT+s");
    EXPECT_TRUE(hotkeyRegistered());

    portal_->activate("toggle-popover");
    ASSERT_TRUE(waitUntil([] { return visible("popover"); }, 10000))
        << "the press did not open the popover";
    // A press of a shortcut the app did not bind does nothing.
    portal_->activate("something-else");
    // The popover is open at this point, so a press wrongly taken for the toggle would hide it
    // within this pause.
    pumpFor(500);
    EXPECT_TRUE(visible("popover"));
    Json hidden = eval("popover",
                       "return await window.webkit.messageHandlers.brightfold.postMessage("
                       "{cmd: 'hide_popover', args: {}});");
    EXPECT_EQ(hidden["ok"], true);

    // Switching the shortcut off closes the portal session.
    Json off = eval("popover",
                    "return await window.webkit.messageHandlers.brightfold.postMessage("
                    "{cmd: 'set_hotkey_enabled', args: {enabled: false}});");
    EXPECT_EQ(off["ok"], true);
    // The portal counts closed sessions; the single one opened for the binding has to end, not
    // merely be ignored.
    EXPECT_TRUE(waitUntil([] { return portal_->closed == 1; }, 5000));
    EXPECT_FALSE(hotkeyRegistered());
}

TEST_F(TrayMissing, AWatcherThatAppearsLaterTakesTheItemBackToTheTray) {
    ASSERT_TRUE(mainVisible());
    // Kept in the static member so that the watcher outlives this test and is deleted in the
    // teardown.
    watcher_ = new Watcher(bus_);
    ASSERT_TRUE(waitUntil([] { return watcher_->registrations == 1; }, 10000))
        << "the item never registered";
    // With a tray to return to, the window shown as a substitute is hidden again.
    EXPECT_TRUE(waitUntil([] { return !mainVisible(); }, 5000)) << "the main window stayed up";
    // Closing now hides to the tray again; no second notice.
    EXPECT_EQ(notifications_->shown.size(), 1u);
    // Both counts cover the whole run, so they show that neither notice was repeated since the
    // start.
    EXPECT_EQ(linesContaining("no tray host"), 1);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH_TO_BRIGHTFOLD\n", argv[0]);
        return 2;
    }
    // Set before the tests run, because the suite's setup spawns this path.
    gAppPath = argv[1];
    return RUN_ALL_TESTS();
}
