// The desktop application driven through WebKitWebDriver, as the browser
// tests drive brightfold-dev: the driver starts `brightfold --automation`, and
// the tests read the popover's figures, add an income in the main window with
// real clicks and key presses, and check the tray item's label after the save.
//
// Run by run_desktop_test.sh: webdriver.test PATH_TO_BRIGHTFOLD PATH_TO_DRIVER
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/document.hpp"
#include "core/format.hpp"
#include "core/json.hpp"
#include "desktop_peers.hpp"
#include "desktop_session.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

// Both paths are set by main before RUN_ALL_TESTS, because SetUpTestSuite spawns gDriverPath and
// sends gAppPath to the driver as the binary to launch.
std::string gAppPath;
std::string gDriverPath;
// The key under which WebDriver wraps an element reference in JSON. A script that returns a DOM
// node gives an object holding this key, and its value goes into the /element/... paths.
constexpr const char* kElement = "element-6066-11e4-a52e-4f735466cecf";

// A port nobody listens on right now.
int freePort() {
    // Binding to port 0 makes the kernel choose an unused port, which is then read back from the
    // socket's local address. The socket is closed before returning so that the driver can bind
    // the same port itself.
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    g_socket_bind(socket, any, TRUE, nullptr);
    GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
    const int port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(any);
    g_object_unref(loopback);
    g_object_unref(socket);
    return port;
}

// One desktop session, driver and application serve the whole suite, so the state is static and
// changes made by one test stay for the next. The popover test expects the figures of the seeded
// income alone, so it has to stay ahead of the test that adds a second one.
class WebDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop_ = new DesktopSession("webdriver");
        bus_ = desktop_->bus();
        ASSERT_NE(bus_, nullptr) << "no session bus: run under dbus-run-session";
        // The watcher answers from this thread's main loop, which the waits pump.
        watcher_ = new Watcher(bus_);
        pumpFor(100);

        // Seeded before the driver is asked for a session, since that request is what starts the
        // application and the document must be in place by then.
        desktop_->seed(R"({"data": {
          "incomes": [{"id": "a1b2c3d4", "name": "Acme retainer", "emoji": "🚀", "amount": 1200,
                       "cadence": "monthly", "active": true, "since": "2024-01-01",
                       "createdAt": "2024-01-01T00:00:00.000Z"}],
          "settings": {"firstLaunchDone": true, "hotkeyEnabled": false}}})");

        // The driver starts the application with its own environment.
        const int port = freePort();
        GSubprocessLauncher* launcher =
            desktop_->launcher(G_SUBPROCESS_FLAGS_NONE, "io.brightfold.TestControl.WebDriver");
        const std::string portArg = "--port=" + std::to_string(port);
        GError* error = nullptr;
        // The argument list is variadic and ends at the nullptr.
        driver_ = g_subprocess_launcher_spawn(launcher, &error, gDriverPath.c_str(),
                                              portArg.c_str(), nullptr);
        g_object_unref(launcher);
        ASSERT_NE(driver_, nullptr) << (error ? error->message : "spawn failed");

        http_ = new httplib::Client("127.0.0.1", port);
        // The reply to POST /session comes only once the application has been started, which can
        // take far longer than an ordinary command.
        http_->set_read_timeout(120, 0);
        // Any HTTP answer counts, whatever its status. The result compares equal to nullptr only
        // while the request itself fails, as it does until the driver listens.
        ASSERT_TRUE(waitUntil([] { return http_->Get("/status") != nullptr; }, 20000))
            << "the driver never answered";

        Json capabilities = {{"capabilities",
                              {{"alwaysMatch",
                                {{"webkitgtk:browserOptions",
                                  {{"binary", gAppPath}, {"args", {"--automation"}}}}}}}}};
        // The watcher must answer the item's registration meanwhile, so the
        // request runs on a thread of its own while this one pumps.
        std::string body;
        // The only variable both threads touch while the request runs. It is set after a failed
        // request too, so the wait ends early and the empty body fails the check below.
        std::atomic<bool> answered = false;
        std::thread request([&] {
            if (auto created = http_->Post("/session", capabilities.dump(), "application/json"))
                body = created->body;
            answered = true;
        });
        // The limit is ten seconds longer than the client's 120 second read timeout, so a silent
        // driver normally ends the request before this wait gives up.
        waitUntil([&] { return answered.load(); }, 130000);
        // The thread writes to locals of this function, so it must end before they are read or go
        // out of scope.
        request.join();
        // With exceptions off, an empty or malformed body parses to a discarded value, which is
        // not an object and fails the assertion with the body shown.
        Json reply = Json::parse(body, nullptr, false);
        ASSERT_TRUE(reply.is_object() && reply["value"].contains("sessionId"))
            << "no session: " << body;
        // Kept with its leading "/session/" because command() puts it in front of each path:
        // "/url" becomes "/session/<id>/url".
        session_ = "/session/" + reply["value"]["sessionId"].get<std::string>();
        // The tests address the tray item through watcher_->sender, so none may start before a
        // registration has been counted.
        ASSERT_TRUE(waitUntil([] { return watcher_->registrations > 0; }, 30000))
            << "the tray item never registered";
    }

    // A failed ASSERT in SetUpTestSuite returns early and this still runs, so any pointer may be
    // null. The session is deleted while the driver can still answer, and the watcher goes before
    // the desktop session whose bus it uses.
    static void TearDownTestSuite() {
        if (http_ && !session_.empty()) http_->Delete(session_);
        delete http_;
        if (driver_) {
            g_subprocess_force_exit(driver_);
            g_object_unref(driver_);
        }
        delete watcher_;
        delete desktop_;
    }

    static fs::path dataFile() { return desktop_->dataFile(); }

    // One WebDriver command; its "value", or nullopt with the failure recorded.
    static std::optional<Json> command(const std::string& method, const std::string& path,
                                       const Json& body = Json::object()) {
        const std::string url = session_ + path;
        // Any method other than GET and DELETE is sent as a POST, and only a POST carries the
        // body.
        httplib::Result result = method == "GET" ? http_->Get(url)
                                 : method == "DELETE"
                                     ? http_->Delete(url)
                                     : http_->Post(url, body.dump(), "application/json");
        if (!result) {
            ADD_FAILURE() << method << " " << path << ": no answer";
            return std::nullopt;
        }
        Json reply = Json::parse(result->body, nullptr, false);
        // WebDriver errors carry a "value" as well, describing the error, so the status has to be
        // checked too. The recorded failure is not fatal, but it fails the test even when the
        // command ran inside a poll that later succeeds.
        if (result->status != 200 || !reply.contains("value")) {
            ADD_FAILURE() << method << " " << path << ": " << result->status << " " << result->body;
            return std::nullopt;
        }
        return reply["value"];
    }

    static Json script(const std::string& body, Json args = Json::array()) {
        // The driver runs the text as a function body, so it needs its own return, and args arrive
        // as arguments[0] and on. A failed command gives a null Json, the same as a script that
        // returns nothing.
        auto value =
            command("POST", "/execute/sync", {{"script", body}, {"args", std::move(args)}});
        return value ? *value : Json();
    }

    // Switches to the window whose page is `page` (index.html, popover.html).
    static bool switchTo(const std::string& page) {
        auto handles = command("GET", "/window/handles");
        if (!handles) return false;
        // A page can be read only from the current window, so each handle is made current in turn.
        // On success the matching window stays current for later commands; without a match the
        // last one tried does.
        for (const Json& handle : *handles) {
            command("POST", "/window", {{"handle", handle}});
            auto url = command("GET", "/url");
            // The slash makes the whole file name match, and a URL with a query or fragment after
            // the name does not.
            if (url && url->is_string() && url->get<std::string>().ends_with("/" + page))
                return true;
        }
        return false;
    }

    static bool untilScript(const std::string& body, int timeoutMs) {
        // Only the JSON value true ends the wait. A merely truthy result such as an element does
        // not, which is why the scripts use !! or a comparison.
        return waitUntil([&] { return script(body) == true; }, timeoutMs);
    }

    // A real click on the element a script returns.
    static void click(const std::string& find) {
        Json element = script(find);
        // A find() without a match comes back as null and stops here. The assertion leaves only
        // this helper, and the calling test goes on to its next check.
        ASSERT_TRUE(element.is_object() && element.contains(kElement))
            << find << " gave " << element.dump();
        command("POST", "/element/" + element[kElement].get<std::string>() + "/click");
    }

    static std::string trayLabel() {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, watcher_->sender.c_str(), "/StatusNotifierItem",
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", "XAyatanaLabel"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        // No error is collected: a failed call gives an empty label, which a polling caller simply
        // compares and tries again.
        if (!reply) return {};
        GVariant* value = nullptr;
        // Unpacking gives a new reference to the inner variant. Its text is copied into label
        // before both references are dropped.
        g_variant_get(reply, "(v)", &value);
        std::string label = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(reply);
        return label;
    }

    static inline DesktopSession* desktop_ = nullptr;
    static inline GDBusConnection* bus_ = nullptr;
    static inline Watcher* watcher_ = nullptr;
    static inline GSubprocess* driver_ = nullptr;
    static inline httplib::Client* http_ = nullptr;
    static inline std::string session_;
};

TEST_F(WebDriver, PopoverShowsTheFiguresOfTheDocument) {
    // A click on the tray item opens the popover, as a tray host sends it.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, watcher_->sender.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
        "Activate", g_variant_new("(ii)", 900, 6), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        nullptr);
    // A method without results still replies with an empty tuple, so null means the call failed.
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    ASSERT_TRUE(switchTo("popover.html")) << "the popover is not among the driver's windows";
    // 1,200 a month makes 12 x 1,200 = 14,400 a year. The text is polled because the page may fill
    // in its figures after it loads.
    EXPECT_TRUE(
        untilScript("const t = document.body.innerText;"
                    "return t.includes('$1,200') && t.includes('$14,400');",
                    20000))
        << script("return document.body.innerText;").dump();
}

TEST_F(WebDriver, AnIncomeAddedInTheEditorReachesTheTrayTitle) {
    // The popover's "Open Brightfold" path: the main window and its page.
    ASSERT_TRUE(switchTo("popover.html"));
    // The script returns as soon as the message is posted, without waiting for the window, so the
    // next step polls for it.
    script(
        "window.webkit.messageHandlers.brightfold.postMessage({cmd: 'open_main_window', args: {}});"
        "return true;");
    ASSERT_TRUE(waitUntil([] { return switchTo("index.html"); }, 30000))
        << "the main window never appeared";
    // The page's URL can match before its content is drawn, and the click below needs the button
    // to exist.
    ASSERT_TRUE(untilScript("return !!document.querySelector('[data-testid=dashboard]');", 30000));

    click(
        "return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add "
        "income');");
    ASSERT_TRUE(untilScript("return !!document.querySelector('[role=dialog]');", 10000));
    // Finds an input by the start of its label's text. label.control covers inputs tied by a for
    // attribute as well as nested ones; no match gives null and fails the contains check.
    const std::string field =
        "const d = document.querySelector('[role=dialog]');"
        "const l = [...d.querySelectorAll('label')].find((x) => "
        "x.textContent.trim().startsWith(arguments[0]));"
        "return l && (l.control || l.querySelector('input'));";
    Json element = script(field, Json::array({"Name"}));
    ASSERT_TRUE(element.contains(kElement)) << element.dump();
    // The value command types the text as key presses, so the page handles it like user input.
    command("POST", "/element/" + element[kElement].get<std::string>() + "/value",
            {{"text", "Globex support"}});
    element = script(field, Json::array({"Amount"}));
    ASSERT_TRUE(element.contains(kElement)) << element.dump();
    command("POST", "/element/" + element[kElement].get<std::string>() + "/value",
            {{"text", "300"}});
    // The search stays inside the dialog because the button that opened it has the same text.
    click(
        "const d = document.querySelector('[role=dialog]');"
        "return [...d.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Add "
        "income');");
    ASSERT_TRUE(untilScript("return !document.querySelector('[role=dialog]');", 10000))
        << "the editor stayed open";

    // The saved document holds the income, and the tray item says so.
    Json saved;
    // A file that is absent or cannot be parsed yields a discarded value and is read again. Once
    // two incomes are present, saved keeps that same reading for the checks below.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream in(dataFile());
            saved = Json::parse(in, nullptr, false);
            return saved.is_object() && saved["data"]["incomes"].size() == 2;
        },
        10000));
    const auto& added = saved["data"]["incomes"][1];
    EXPECT_EQ(added["name"], "Globex support");
    EXPECT_EQ(added["amount"], 300);
    const brightfold::DataDocument doc = brightfold::normalizeDocument(saved["data"]);
    // The expected label comes from the core's own formatter applied to the saved document. The
    // clock gives microseconds and the formatter takes milliseconds, hence the division by 1000.
    const std::string expected =
        brightfold::trayTitle(doc, static_cast<double>(g_get_real_time()) / 1000.0);
    EXPECT_TRUE(waitUntil([&] { return trayLabel() == expected; }, 10000))
        << "tray label " << trayLabel() << ", expected " << expected;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so what is left is the program
    // name and the two paths.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PATH_TO_BRIGHTFOLD PATH_TO_WEBKITWEBDRIVER\n", argv[0]);
        return 2;
    }
    gAppPath = argv[1];
    gDriverPath = argv[2];
    return RUN_ALL_TESTS();
}
