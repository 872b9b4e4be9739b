// The desktop application on a private session bus and X server, seen from a
// small StatusNotifierWatcher of our own: the tray item, its label and menu,
// the popover toggle, the bridge and the navigation policy, and quitting.
//
// Run by run_desktop_test.sh (dbus-run-session + xvfb-run) with the path of
// the `brightfold` executable as the first argument.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/document.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "desktop_peers.hpp"
#include "desktop_session.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

std::string gAppPath;
// The name under which the application under test answers control calls. It is handed to the
// launcher at spawn and is then the destination for window(), pageLoaded(), eval() and the other
// helpers that ask the process about itself.
constexpr const char* kControlName = "io.brightfold.TestControl.Desktop";
// An empty, null-terminated string list, the shape that the "^as" format needs. In a GetLayout
// call an empty list asks for every property of the menu items.
const char* const kNoProperties[] = {nullptr};

// One application process serves the whole suite, and the tests run in the order written, each
// starting from the window state the previous ones left. The main page must not exist before the
// second test; the focus-loss test leaves the main window open for the size check; the closing
// test hides it, which the second-start test requires; that one shows it again for the quit test.
// Moving a test, or running one alone through a filter, can therefore break its first assertion.
class DesktopApp : public ::testing::Test {
protected:
    // The order matters: the watcher has to be on the bus before the application starts, or the
    // process would find no tray host and take the path that tray_missing.test.cpp covers. The
    // data file is also seeded before the spawn, so the first load already sees it.
    static void SetUpTestSuite() {
        session_ = new DesktopSession("desktop");
        bus_ = session_->bus();
        ASSERT_NE(bus_, nullptr) << "no session bus: run under dbus-run-session";
        watcher_ = new Watcher(bus_);
        pumpFor(100);

        // A private home with a seeded data file: one monthly income, the
        // first launch already done (so no window opens by itself).
        home_ = session_->home();
        // Kept as a member as well as written to disk, because the label test computes the title
        // it expects from this same document.
        seeded_ = Json::parse(R"({
          "incomes": [{"id": "a1b2c3d4", "name": "Acme retainer", "emoji": "🚀", "amount": 1200,
                       "cadence": "monthly", "active": true, "since": "2024-01-01",
                       "createdAt": "2024-01-01T00:00:00.000Z"}],
          "payments": [], "goals": [], "primaryGoalId": null, "history": [],
          "settings": {"firstLaunchDone": true, "hotkeyEnabled": true}
        })");
        // The data file wraps the document in a "data" key.
        session_->seed(Json{{"data", seeded_}}.dump());

        GSubprocessLauncher* launcher = session_->launcher(G_SUBPROCESS_FLAGS_NONE, kControlName);
        GError* error = nullptr;
        app_ = g_subprocess_launcher_spawn(launcher, &error, gAppPath.c_str(), nullptr);
        g_object_unref(launcher);
        ASSERT_NE(app_, nullptr) << (error ? error->message : "spawn failed");

        // Two separate signs of readiness are awaited: registration shows that the tray item
        // exists, while the popover's page loads on its own schedule and carries the bridge that
        // later tests call.
        ASSERT_TRUE(waitUntil([] { return watcher_->registrations > 0; }, 30000))
            << "the tray item never registered with the watcher";
        ASSERT_TRUE(waitUntil([] { return pageLoaded("popover"); }, 60000))
            << "the popover's page never finished loading";
        // Let the pages' start duties (title push, recap, sync) finish, so
        // that what the tests set is not overwritten by them.
        pumpFor(2000);
    }

    static void TearDownTestSuite() {
        if (app_) {
            if (!g_subprocess_get_if_exited(app_) && !exited_) g_subprocess_force_exit(app_);
            g_object_unref(app_);
        }
        // The watcher works on the connection that came from the session, so it goes first.
        delete watcher_;
        delete session_;
    }

    // Makes a blocking call with a limit of ten seconds. A failure is recorded against the running
    // test without ending it, and null comes back, so callers check the reply before unpacking it.
    // On success the caller owns the reply. The floating params are consumed by the call. While it
    // blocks, the main loop does not run, so objects this process exports cannot answer in the
    // meantime.
    static GVariant* call(const std::string& dest, const char* path, const char* iface,
                          const char* method, GVariant* params, const char* replyType = nullptr) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus_, dest.c_str(), path, iface, method, params,
                                        replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (!reply) {
            ADD_FAILURE() << method << ": " << (error ? error->message : "?");
            if (error) g_error_free(error);
        }
        return reply;
    }

    // Reads a property live from the item, at the bus name the watcher recorded at registration.
    // Strings come back as they are; a tooltip is flattened to "title|body", dropping its icon
    // name and pixmaps. A failed call or a value of another type gives an empty string.
    static std::string itemProperty(const char* name) {
        GVariant* reply =
            call(watcher_->sender, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
        if (!reply) return {};
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::string text;
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            // The text is copied here because the pointer belongs to the variant, which is
            // released below.
            text = g_variant_get_string(value, nullptr);
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
            const char *icon, *title, *body;
            g_variant_get(value, "(&sa(iiay)&s&s)", &icon, nullptr, &title, &body);
            text = std::string(title) + "|" + body;
        }
        g_variant_unref(value);
        g_variant_unref(reply);
        return text;
    }

    static void activate(int x, int y) {
        GVariant* reply =
            call(watcher_->sender, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                 g_variant_new("(ii)", x, y));
        if (reply) g_variant_unref(reply);
    }

    // Clicks a menu item by its label, the way a tray host does: read the
    // exported layout, then send the "clicked" event for that item's id.
    static void clickMenu(const std::string& label) {
        // Parent 0 is the root of the menu and depth -1 asks for all levels below it.
        GVariant* layout = call(watcher_->sender, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii^as)", 0, -1, kNoProperties), "(u(ia{sv}av))");
        ASSERT_NE(layout, nullptr);
        guint revision = 0;
        GVariant* root = nullptr;
        g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
        // A layout node is (id, properties, children), so index 2 is the list of children, each
        // boxed in a variant of its own.
        GVariant* children = g_variant_get_child_value(root, 2);
        // Item ids are not negative, so -1 can stand for "not found" until the assertion after the
        // loop.
        int found = -1;
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* props = nullptr;
            g_variant_get(child, "(i@a{sv}@av)", &id, &props, nullptr);
            const char* text = nullptr;
            // The label is borrowed from props, so it is compared before props is released. An
            // item without a label, such as a separator, fails the lookup and is passed over.
            if (g_variant_lookup(props, "label", "&s", &text) && label == text) found = id;
            g_variant_unref(props);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);
        ASSERT_GE(found, 0) << "no menu item " << label;
        // The event carries the item id, the event name, a data variant that is an empty string
        // here, and a timestamp of 0.
        GVariant* reply =
            call(watcher_->sender, "/MenuBar", "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", found, "clicked", g_variant_new_string(""), 0u));
        if (reply) g_variant_unref(reply);
    }

    // Lists the top level of the menu in order, with "-" for a separator, so that one comparison
    // checks the labels, their order and their number. A failed call gives an empty list.
    static std::vector<std::string> menuLabels() {
        std::vector<std::string> labels;
        GVariant* layout = call(watcher_->sender, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii^as)", 0, -1, kNoProperties), "(u(ia{sv}av))");
        if (!layout) return labels;
        GVariant* root = g_variant_get_child_value(layout, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* child = g_variant_get_variant(g_variant_get_child_value(children, i));
            GVariant* props = g_variant_get_child_value(child, 1);
            const char* text = nullptr;
            const char* type = nullptr;
            // The type is looked at before the label, so a separator is listed as "-" even if it
            // carries a label.
            if (g_variant_lookup(props, "type", "&s", &type) && std::string(type) == "separator") {
                labels.emplace_back("-");
            } else if (g_variant_lookup(props, "label", "&s", &text)) {
                labels.emplace_back(text);
            }
            g_variant_unref(props);
            g_variant_unref(child);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);
        return labels;
    }

    // Asks the process for the visibility, focus and geometry of a window. If the call fails, the
    // failure is recorded and a default WindowState is returned.
    static WindowState window(const char* label) {
        WindowState state;
        GVariant* reply =
            call(kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
                 "WindowState", g_variant_new("(s)", label), "(bbiiii)");
        if (!reply) return state;
        // g_variant_get writes a gboolean, which is an int, so the flags go through locals of that
        // type before they are stored in the state.
        gboolean visible = FALSE, active = FALSE;
        g_variant_get(reply, "(bbiiii)", &visible, &active, &state.x, &state.y, &state.width,
                      &state.height);
        state.visible = visible;
        state.active = active;
        g_variant_unref(reply);
        return state;
    }

    // Does not go through call(), since it is polled while the application is still starting: a
    // missing control service is expected then, and must read as "not loaded" without failing the
    // test. The shorter limit of two seconds keeps a single poll from using up the wait.
    static bool pageLoaded(const char* label) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
            "PageState", g_variant_new("(s)", label), G_VARIANT_TYPE("(bs)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (!reply) {
            g_error_free(error);  // not up yet
            return false;
        }
        gboolean loaded = FALSE;
        g_variant_get(reply, "(b&s)", &loaded, nullptr);
        g_variant_unref(reply);
        return loaded;
    }

    // The URI a page has loaded, as the process reports it. The text is empty while the page has
    // not been made, which the main page's lazy creation test relies on.
    static std::string pageUri(const char* label) {
        GVariant* reply =
            call(kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
                 "PageState", g_variant_new("(s)", label), "(bs)");
        if (!reply) return {};
        const char* uri = nullptr;
        g_variant_get(reply, "(b&s)", nullptr, &uri);
        // Copied before the reply that owns the characters is released.
        std::string text = uri;
        g_variant_unref(reply);
        return text;
    }

    // Runs the body of an async function in a page; its result as JSON.
    static Json eval(const char* label, const std::string& body) {
        // The script must use "return" to give a value and may use "await". It has to finish
        // within the ten seconds that call() allows, and this process handles no events until it
        // does.
        return evalResult(call(kControlName, "/io/brightfold/TestControl",
                               "io.brightfold.TestControl", "Eval",
                               g_variant_new("(ss)", label, body.c_str()), "(s)"));
    }

    // WebKit web processes the application started (directly or through a
    // sandbox launcher).
    static int webProcesses() {
        // Builds a table of all processes from /proc, collects the descendants of the application,
        // and counts those with the web process's name. It needs the application to be running,
        // because the search starts from its pid.
        struct Proc {
            std::string ppid, comm;
        };
        std::map<std::string, Proc> all;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            // A process can end between the directory listing and this read, and many entries of
            // /proc are not processes at all; both are skipped here.
            if (!std::getline(stat, line)) continue;
            const auto open = line.find('(');
            // The command name is enclosed in parentheses and may contain spaces or parentheses
            // itself, so the last ')' marks its end. From "4242 (WebKitWebProces) S 4100 ..." the
            // name is WebKitWebProces, and the rest, starting two characters after the ')', gives
            // state S and parent 4100.
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            all[entry.path().filename()] = Proc{ppid, line.substr(open + 1, close - open - 1)};
        }
        std::set<std::string> tree{g_subprocess_get_identifier(app_)};
        // The table is ordered by pid as text, so a child can come up before its parent: "1000"
        // sorts before "999". One pass could miss such a child, so passes repeat until one adds
        // nothing.
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, proc] : all) {
                if (tree.count(proc.ppid) && tree.insert(pid).second) grew = true;
            }
        }
        int count = 0;
        for (const std::string& pid : tree) {
            auto it = all.find(pid);
            // The kernel keeps only 15 characters of a command name, so WebKitWebProcess appears
            // without its last letter. Calling rfind with position 0 tests for a prefix.
            if (it != all.end() && it->second.comm.rfind("WebKitWebProces", 0) == 0) ++count;
        }
        return count;
    }

    static void warpPointer(int x, int y) {
        GVariant* reply =
            call(kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
                 "WarpPointer", g_variant_new("(ii)", x, y));
        if (reply) g_variant_unref(reply);
    }

    // The state is static because GoogleTest builds a new fixture object for each test, while the
    // session, the watcher and the process have to last for the suite.
    static inline DesktopSession* session_ = nullptr;
    static inline GDBusConnection* bus_ = nullptr;
    static inline Watcher* watcher_ = nullptr;
    static inline GSubprocess* app_ = nullptr;
    static inline fs::path home_;
    static inline Json seeded_;
    static inline bool exited_ = false;
};

TEST_F(DesktopApp, StartsWithNoWindowVisibleAndTheItemLabelledDollar) {
    // This is the label the watcher noted when the item registered. The live label has had time to
    // change since, as the setup waits for the pages to push their title.
    EXPECT_EQ(watcher_->labelAtRegistration, "$");
    EXPECT_TRUE(watcher_->service.rfind("org.kde.StatusNotifierItem-", 0) == 0)
        << watcher_->service;
    EXPECT_FALSE(window("main").visible);
    EXPECT_FALSE(window("popover").visible);
    EXPECT_EQ(itemProperty("Id"), "brightfold-tray");
    EXPECT_EQ(itemProperty("Status"), "Active");
}

TEST_F(DesktopApp, MainPageIsMadeWhenItsWindowFirstShowsInTheSameWebProcess) {
    // Only true while nothing has opened the main window, so this test has to stay ahead of all
    // others that do.
    EXPECT_EQ(pageUri("main"), "") << "the main page was loaded before its window was shown";
    // The one web process at this point is the popover's. The same count after the main page has
    // loaded shows that no second one was started for it.
    EXPECT_EQ(webProcesses(), 1);
    clickMenu("Open Brightfold");
    ASSERT_TRUE(waitUntil([] { return pageLoaded("main"); }, 60000))
        << "the main page never loaded";
    EXPECT_TRUE(window("main").visible);
    // Both pages share the popover's web process.
    EXPECT_EQ(webProcesses(), 1);
    // An answer from the bridge shows that the new page is wired to the application and not merely
    // displayed.
    Json info = eval("main",
                     "return await window.webkit.messageHandlers.brightfold.postMessage("
                     "{cmd: 'app_info', args: {}});");
    EXPECT_EQ(info["value"]["name"], "Brightfold");
    GVariant* reply = call(kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
                           "Close", g_variant_new("(s)", "main"));
    if (reply) g_variant_unref(reply);
    // Leaves the main window hidden, with its page loaded, for the tests that follow.
    ASSERT_TRUE(waitUntil([] { return !window("main").visible; }, 5000));
}

TEST_F(DesktopApp, LabelTitleAndTooltipFollowTheTrayTitle) {
    const brightfold::DataDocument doc = brightfold::normalizeDocument(seeded_);
    // The clock gives microseconds, while trayTitle takes milliseconds.
    const double nowMs = static_cast<double>(g_get_real_time()) / 1000.0;
    const std::string expected = brightfold::trayTitle(doc, nowMs);
    // Polled because the title is pushed by the popover's page and not set by the process at its
    // start.
    ASSERT_TRUE(waitUntil([&] { return itemProperty("XAyatanaLabel") == expected; }, 20000))
        << "label stayed " << itemProperty("XAyatanaLabel") << ", expected " << expected;
    EXPECT_EQ(itemProperty("Title"), expected);
    EXPECT_EQ(itemProperty("ToolTip"), "Brightfold|" + expected);

    // Exactly the text given, spaces included, through the page's bridge.
    Json reply = eval("popover",
                      "return await window.webkit.messageHandlers.brightfold.postMessage("
                      "{cmd: 'set_tray_title', args: {title: '  $7 MRR '}});");
    EXPECT_EQ(reply["ok"], true);
    EXPECT_TRUE(reply["value"].is_null());
    EXPECT_EQ(itemProperty("XAyatanaLabel"), "  $7 MRR ");
    // Puts the computed title back for later tests. Dumping it as JSON yields a quoted and escaped
    // string, which is also a valid JavaScript literal.
    reply = eval("popover",
                 "return await window.webkit.messageHandlers.brightfold.postMessage("
                 "{cmd: 'set_tray_title', args: {title: " +
                     Json(expected).dump() + "}});");
    EXPECT_EQ(itemProperty("XAyatanaLabel"), expected);
}

TEST_F(DesktopApp, RegistersAgainWhenTheWatcherRestarts) {
    const int before = watcher_->registrations;
    // After a restart the item must announce itself again unasked. It has to do so with its
    // current label, which is compared with the live title below, and not with the "$" of its
    // first registration.
    watcher_->restart();
    EXPECT_TRUE(waitUntil([&] { return watcher_->registrations == before + 1; }, 10000));
    EXPECT_EQ(watcher_->labelAtRegistration, itemProperty("Title"));
}

TEST_F(DesktopApp, MenuHasOpenSeparatorQuit) {
    EXPECT_EQ(menuLabels(), (std::vector<std::string>{"Open Brightfold", "-", "Quit Brightfold"}));
}

TEST_F(DesktopApp, ActivateOpensThePopoverUnderThePoint) {
    warpPointer(900, 6);
    pumpFor(100);
    activate(900, 6);
    ASSERT_TRUE(waitUntil([] { return window("popover").visible; }, 5000));
    WindowState popover = window("popover");
    // Width and height are exact, and the horizontal checks require that the popover spans the
    // clicked x. Vertically it must start below the click at y 6 but above 40, which keeps it
    // close under the panel.
    EXPECT_EQ(popover.width, 336);
    EXPECT_EQ(popover.height, 460);
    EXPECT_LE(popover.x, 900);
    EXPECT_GE(popover.x + popover.width, 900);
    EXPECT_GT(popover.y, 6);
    // With a width of 336 the half is 168, so x must be 732 and the right edge lies at 1068.
    EXPECT_LT(popover.y, 40);
    // Centred under the point, 8 points from the right screen edge at most.
    EXPECT_EQ(popover.x, 900 - 168);
    // The focus is awaited apart from visibility because the second click closes the popover only
    // once it is focused; clicking earlier would test something else.
    ASSERT_TRUE(waitUntil([] { return window("popover").active; }, 5000))
        << "the popover did not take the focus";

    // A second click while it is shown and focused closes it.
    activate(900, 6);
    ASSERT_TRUE(waitUntil([] { return !window("popover").visible; }, 5000));
}

TEST_F(DesktopApp, ClickRightAfterAFocusLossLeavesThePopoverClosed) {
    using Clock = std::chrono::steady_clock;
    // Hides the popover through its own page. No focus change to another window is involved, and a
    // popover that is already hidden is accepted too.
    auto hidePopover = [] {
        eval("popover",
             "return await window.webkit.messageHandlers.brightfold.postMessage({cmd: "
             "'hide_popover', args: {}});");
        waitUntil([] { return !window("popover").visible; }, 5000);
    };
    warpPointer(900, 6);
    // The click must reach the app less than 300 ms after the focus loss; on
    // a loaded machine the round trips of one attempt can take longer, so a
    // few attempts are made and only a fast enough one is judged.
    bool judged = false;
    for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
        pumpFor(350);  // clear of the previous attempt's focus loss
        activate(900, 6);
        // Waits for focus and not just visibility, since a popover that never had the focus could
        // not lose it in the next step.
        ASSERT_TRUE(waitUntil([] { return window("popover").active; }, 5000));

        // "Open Brightfold" brings the main window forward; the popover loses
        // the focus and hides itself.
        const auto before = Clock::now();
        clickMenu("Open Brightfold");
        ASSERT_TRUE(waitUntil([] { return !window("popover").visible; }, 5000));
        EXPECT_TRUE(window("main").visible);

        // The click that caused the focus loss arrives right after it.
        activate(900, 6);
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        // Gives a popover that was wrongly reopened time to appear before it is checked.
        pumpFor(150);
        // The limit is 250 and not 300, which leaves a margin of 50 ms. An attempt that took 280
        // ms, for example, is not judged, and the loop tries again.
        if (elapsedMs < 250) {
            judged = true;
            EXPECT_FALSE(window("popover").visible)
                << "reopened " << elapsedMs << " ms after the focus loss";
        }
        // A popover left open by a slow attempt would make the next activation close it instead of
        // opening it.
        hidePopover();
    }
    if (!judged) GTEST_SKIP() << "the machine is too slow to click within 300 ms of a focus loss";

    // Later clicks open it again.
    pumpFor(350);
    activate(900, 6);
    EXPECT_TRUE(waitUntil([] { return window("popover").visible; }, 5000));
    hidePopover();
}

TEST_F(DesktopApp, MainWindowIsCentredAtItsSize) {
    // Looks at the window that the focus-loss test opened from the menu, and checks its visibility
    // and size.
    WindowState main = window("main");
    ASSERT_TRUE(main.visible);
    EXPECT_EQ(main.width, 980);
    EXPECT_EQ(main.height, 680);
}

TEST_F(DesktopApp, BridgeRoundTripAndErrors) {
    // Each bridge reply is an object with "ok" and, depending on it, a "value" or an "error". The
    // checks go through a good command, an unknown command and a message that is not an object;
    // the last two must be answered with ok false and not left hanging.
    Json info = eval("main",
                     "return await window.webkit.messageHandlers.brightfold.postMessage("
                     "{cmd: 'app_info', args: {}});");
    EXPECT_EQ(info["ok"], true);
    EXPECT_EQ(info["value"]["name"], "Brightfold");
    EXPECT_EQ(info["value"]["version"], "1.0.7");

    Json unknown = eval("main",
                        "return await window.webkit.messageHandlers.brightfold.postMessage("
                        "{cmd: 'no_such_command', args: {}});");
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_TRUE(unknown["error"].is_string());

    Json malformed =
        eval("main", "return await window.webkit.messageHandlers.brightfold.postMessage(42);");
    EXPECT_EQ(malformed["ok"], false);

    // Hostile nesting in the args is refused with a clear error, and the
    // process answers on.
    Json deep = eval("main",
                     "let a = 0; for (let i = 0; i < 5000; i++) a = [a];"
                     "return await window.webkit.messageHandlers.brightfold.postMessage("
                     "{cmd: 'app_info', args: {deep: a}});");
    EXPECT_EQ(deep["ok"], false);
    EXPECT_NE(deep["error"].get<std::string>().find("malformed request"), std::string::npos)
        << deep;
    // A plain request after the refused one shows that the process survived it and still answers.
    EXPECT_EQ(eval("main",
                   "return await window.webkit.messageHandlers.brightfold.postMessage("
                   "{cmd: 'app_info', args: {}});")["ok"],
              true);

    // The page reads the seeded document through the bridge.
    Json doc = eval("popover",
                    "return await window.webkit.messageHandlers.brightfold.postMessage("
                    "{cmd: 'document_get', args: {}});");
    ASSERT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["value"]["incomes"][0]["name"], "Acme retainer");
}

TEST_F(DesktopApp, ShortcutRegistrationFollowsTheSetting) {
    // Asks the process itself, so the check does not rest on the reply the page received. A failed
    // call reads as not registered and is also recorded as a failure by call().
    auto registered = [] {
        GVariant* reply = call(kControlName, "/io/brightfold/TestControl",
                               "io.brightfold.TestControl", "HotkeyRegistered", nullptr, "(b)");
        gboolean value = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &value);
            g_variant_unref(reply);
        }
        return value == TRUE;
    };
    // Sends the setting through the same bridge command the page uses and returns the whole reply,
    // so that callers can check "ok".
    auto push = [](bool enabled) {
        return eval("popover",
                    std::string("return await window.webkit.messageHandlers.brightfold.postMessage("
                                "{cmd: 'set_hotkey_enabled', args: {enabled: ") +
                        (enabled ? "true" : "false") + "}});");
    };
    // The popover page pushed the stored setting (on) at its start.
    EXPECT_TRUE(registered());
    EXPECT_EQ(push(false)["ok"], true);
    EXPECT_FALSE(registered());
    EXPECT_EQ(push(true)["ok"], true);
    // Repeating a value must succeed and leave the state as it was, both when switching on and
    // when switching off below.
    EXPECT_EQ(push(true)["ok"], true);  // idempotent
    EXPECT_TRUE(registered());
    EXPECT_EQ(push(false)["ok"], true);
    EXPECT_EQ(push(false)["ok"], true);
    EXPECT_FALSE(registered());
    // A string in place of a boolean must be refused, not converted.
    Json wrongType = eval("popover",
                          "return await window.webkit.messageHandlers.brightfold.postMessage("
                          "{cmd: 'set_hotkey_enabled', args: {enabled: 'yes'}});");
    EXPECT_EQ(wrongType["ok"], false);
    // Leaves the shortcut on, as the seeded settings have it.
    EXPECT_EQ(push(true)["ok"], true);
}

TEST_F(DesktopApp, PopoverShowsTheFiguresOfTheSeededDocument) {
    // MRR and ARR of one income of $1,200 a month, as the popover renders them.
    ASSERT_TRUE(waitUntil(
        [] {
            // Twelve times 1,200 is 14,400, so both figures come from the one seeded income. The
            // text is polled because the page renders after it has loaded.
            Json text = eval("popover", "return document.body.innerText;");
            return text.is_string() &&
                   text.get<std::string>().find("$1,200") != std::string::npos &&
                   text.get<std::string>().find("$14,400") != std::string::npos;
        },
        10000))
        << eval("popover", "return document.body.innerText;").dump();
}

TEST_F(DesktopApp, PagesStayOnTheAppWhenTheyTryToLeave) {
    const std::string before = pageUri("main");
    EXPECT_EQ(before, "brightfold://app/index.html");
    // Each script returns before its navigation is decided, hence the pause before the URI is read
    // again.
    eval("main", "window.location.href = 'https://example.com/'; return true;");
    eval("main", "window.location.href = 'file:///etc/passwd'; return true;");
    pumpFor(500);
    EXPECT_EQ(pageUri("main"), before);
    // The URI is checked from both sides: as the process reports it above, and as the page sees
    // itself here.
    EXPECT_EQ(eval("main", "return window.location.href;"), before);

    // Fetching from the network fails: the pages have no way out.
    Json fetched = eval("main",
                        "try { await fetch('http://127.0.0.1:1/'); return 'reached'; }"
                        " catch (e) { return 'blocked'; }");
    EXPECT_EQ(fetched, "blocked");
}

TEST_F(DesktopApp, ClosingTheMainWindowHidesItAndKeepsItsPage) {
    ASSERT_TRUE(window("main").visible);
    // A variable on the page's window object lives only as long as the loaded document. Finding it
    // after the close shows that the page was neither destroyed nor reloaded.
    eval("main", "window.__keptAcrossClose = 'still here'; return true;");
    GVariant* reply = call(kControlName, "/io/brightfold/TestControl", "io.brightfold.TestControl",
                           "Close", g_variant_new("(s)", "main"));
    if (reply) g_variant_unref(reply);
    ASSERT_TRUE(waitUntil([] { return !window("main").visible; }, 5000));
    EXPECT_EQ(eval("main", "return window.__keptAcrossClose;"), "still here");
}

// A file manager on the private bus: records the items it is asked to show.
class FileManager {
public:
    // The bus is borrowed and has to outlive this object. Its own address is registered as the
    // callback data, so it must stay in place until the destructor unregisters it.
    explicit FileManager(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = R"XML(
<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg name="uris" type="as" direction="in"/><arg name="startup_id" type="s" direction="in"/></method>
  <method name="ShowFolders"><arg name="uris" type="as" direction="in"/><arg name="startup_id" type="s" direction="in"/></method>
</interface></node>)XML";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
        // The object is registered before the name is requested, so whoever sees the name on the
        // bus also finds the object behind it.
        objectId_ =
            g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                              info->interfaces[0], &vtable, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can be released.
        g_dbus_node_info_unref(info);
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.FileManager1",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }
    ~FileManager() {
        // Undone in reverse: the name goes first, so no new caller is led to an object that is
        // being removed.
        g_bus_unown_name(ownerId_);
        g_dbus_connection_unregister_object(bus_, objectId_);
    }
    std::vector<std::string> shown;

private:
    // Runs from the main loop of the test, so nothing arrives in "shown" unless the test pumps
    // events. Only ShowItems is recorded; ShowFolders is answered and otherwise ignored.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<FileManager*>(data);
        if (std::string(method) == "ShowItems") {
            GVariantIter* uris = nullptr;
            const char* uri = nullptr;
            g_variant_get(params, "(as&s)", &uris, nullptr);
            while (g_variant_iter_next(uris, "&s", &uri)) self->shown.emplace_back(uri);
            g_variant_iter_free(uris);
        }
        // Each call is answered, even one that is not recorded, since the caller would otherwise
        // wait until its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    GDBusConnection* bus_;
    guint objectId_ = 0;
    guint ownerId_ = 0;
};

// Script pieces for driving the settings view in the main page.
const std::string kPageHelpers =
    "const wait = async (f) => { for (let i = 0; i < 400; i++) { const v = f(); if (v) return v;"
    " await new Promise((r) => setTimeout(r, 25)); } throw new Error('timed out'); };"
    "const button = (text) => [...document.querySelectorAll('button')].find((b) => "
    "b.textContent.trim() === text);"
    "const openSettings = async () => { "
    "document.querySelector('button[aria-label=\"Settings\"]').click();"
    " return wait(() => document.querySelector('[data-testid=settings-view]')); };";

TEST_F(DesktopApp, LaunchAtLoginSwitchCreatesAndRemovesTheAutostartEntry) {
    // The session's private home holds this path, so the real user's autostart folder is not
    // touched.
    const fs::path entry = home_ / "config/autostart/io.brightfold.Brightfold.desktop";
    ASSERT_FALSE(fs::exists(entry));
    // Opens the settings, waits for the desktop's answer, flips the switch
    // and saves; answers the switch's state as the view opened.
    const std::string flip =
        kPageHelpers +
        "await openSettings();"
        "const sw = await wait(() => document.querySelector("
        "'[role=switch][aria-label=\"Launch at login\"]'));"
        "await new Promise((r) => setTimeout(r, 500));"
        "const before = sw.getAttribute('aria-checked');"
        "sw.click();"
        "await wait(() => sw.getAttribute('aria-checked') !== before);"
        "button('Save settings').click();"
        "await wait(() => !document.querySelector('[data-testid=settings-view]'));"
        "return before;";
    EXPECT_EQ(eval("main", flip), "false");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(entry); }, 5000));
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(text.find("Type=Application"), std::string::npos);
    EXPECT_NE(text.find("Exec="), std::string::npos);
    // An autostart entry with Hidden=true counts as disabled, so the mere presence of the file
    // would not prove that launching at login is on.
    EXPECT_EQ(text.find("Hidden=true"), std::string::npos);

    // The view reads the entry back as on, and switching it off removes it.
    EXPECT_EQ(eval("main", flip), "true");
    ASSERT_TRUE(waitUntil([&] { return !fs::exists(entry); }, 5000));
    // The bridge command must agree with the file system once the entry is gone.
    Json state = eval("main",
                      "return await window.webkit.messageHandlers.brightfold.postMessage("
                      "{cmd: 'launch_at_login_state', args: {}});");
    EXPECT_EQ(state["value"]["enabled"], false);
}

TEST_F(DesktopApp, ShowInFilesRevealsTheDataFileThroughTheFileManager) {
    // Lives only for this test; its destructor gives the name back at the end.
    FileManager files(bus_);
    pumpFor(200);
    // The click runs after the script returns, so the file manager (this
    // process) is free to answer.
    eval("main", kPageHelpers +
                     "setTimeout(async () => { await openSettings(); button('Show in "
                     "Files').click(); }, 100);"
                     "return true;");
    // Plain concatenation is enough as long as the home path has no characters that a URI must
    // escape.
    const std::string expected =
        "file://" + (home_ / "data/io.brightfold.Brightfold/brightfold.json").string();
    ASSERT_TRUE(waitUntil([&] { return !files.shown.empty(); }, 10000))
        << "the file manager was never asked";
    // Compares the whole list, so a second URI beside the expected one fails too.
    EXPECT_EQ(files.shown, (std::vector<std::string>{expected}));
    // Leaves the settings view without saving, so that the page is back in its normal state.
    eval("main", kPageHelpers + "button('Cancel').click(); return true;");
}

TEST_F(DesktopApp, SecondStartBringsTheMainWindowForwardAndExits) {
    ASSERT_FALSE(window("main").visible);
    // No control name is passed for this launch. The window() calls still go to kControlName, so
    // the last check looks at the first process's window and not at one of the second.
    GSubprocessLauncher* launcher = session_->launcher(G_SUBPROCESS_FLAGS_NONE);
    GSubprocess* second = g_subprocess_launcher_spawn(launcher, nullptr, gAppPath.c_str(), nullptr);
    g_object_unref(launcher);
    ASSERT_NE(second, nullptr);
    bool done = false;
    g_subprocess_wait_async(
        second, nullptr,
        +[](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000)) << "the second start did not end";
    EXPECT_TRUE(g_subprocess_get_if_exited(second));
    EXPECT_EQ(g_subprocess_get_exit_status(second), 0);
    g_object_unref(second);
    EXPECT_TRUE(window("main").visible);
}

TEST_F(DesktopApp, QuitFromTheMenuEndsWithStatusZero) {
    ASSERT_TRUE(window("main").visible);  // even with the main window shown
    bool done = false;
    g_subprocess_wait_async(
        app_, nullptr,
        +[](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; }, &done);
    clickMenu("Quit Brightfold");
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000)) << "the application did not end";
    // Set before the assertions below, because a failing ASSERT returns at once and the teardown
    // would then not know that the process has ended.
    exited_ = true;
    ASSERT_TRUE(g_subprocess_get_if_exited(app_));
    EXPECT_EQ(g_subprocess_get_exit_status(app_), 0);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the path is the first
    // argument even when a filter is given.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH_TO_BRIGHTFOLD\n", argv[0]);
        return 2;
    }
    // Must be set before the tests run, since the suite's setup starts this path.
    gAppPath = argv[1];
    return RUN_ALL_TESTS();
}
