// The desktop application updates itself: `brightfold`, running from a
// per-user installation, checks a local update server, downloads and
// verifies the next version (the same program built under a higher version
// number, packed as the per-user tarball a release ships and signed with a
// key made by `minisign` for this run), installs it beside itself, restarts
// into it and ends. The test then talks to the process that runs afterwards.
//
// Run by run_desktop_test.sh with the path and version of `brightfold` and
// of the higher-numbered build.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/json.hpp"
#include "desktop_peers.hpp"
#include "desktop_session.hpp"
#include "local_update_server.hpp"

namespace {

namespace fs = std::filesystem;
using brightfold::Json;
using namespace brightfold::desktop_test;

std::string gAppPath;
std::string gAppVersion;
std::string gNextPath;
std::string gNextVersion;
constexpr const char* kControlName = "io.brightfold.TestControl.SelfUpdate";

int sh(const std::string& command) { return std::system(command.c_str()); }

// Ended, or ended and not yet collected by whoever inherited it.
bool gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z');
}

class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<DesktopSession>("self-update");
        bus_ = session_->bus();
        ASSERT_NE(bus_, nullptr) << "no session bus: run under dbus-run-session";
        watcher_ = std::make_unique<Watcher>(bus_);
        pumpFor(100);

        home_ = session_->home();
        fs::create_directories(home_ / "tmp");
        fs::create_directories(home_ / "release/stage/bin");
        session_->seed(R"({"data": {"settings": {"firstLaunchDone": true}}})");
        publishNextVersion();

        // The running version, installed per user as an update would have.
        const fs::path installed = root() / "versions" / gAppVersion / "bin";
        fs::create_directories(installed);
        ASSERT_EQ(
            sh("strip -o " + shellQuote(installed / "brightfold") + " " + shellQuote(gAppPath)), 0);
        fs::create_directory_symlink(fs::path("versions") / gAppVersion, root() / "current");
    }

    fs::path root() const { return home_ / "data/io.brightfold.Brightfold/app"; }

    void TearDown() override {
        if (app_) {
            if (!ended_) {
                g_subprocess_force_exit(app_);
                waitUntil([this] { return ended_; }, 20000);
            }
            g_object_unref(app_);
        }
        // The replacement was started by the first process, for this test.
        if (replacement_ > 0) {
            ::kill(replacement_, SIGTERM);
            waitUntil([this] { return gone(replacement_); }, 20000);
        }
        watcher_.reset();
        session_.reset();
    }

    // The release of the next version: the program at bin/brightfold in a
    // gzip tarball, as the release script packs it, signed with a key made
    // for this run, and its manifest.
    void publishNextVersion() {
        const fs::path release = home_ / "release";
        ReleaseKey key(release);
        ASSERT_TRUE(key.ok());
        publicKey_ = key.publicKey();
        ASSERT_EQ(publicKey_.size(), 152u);

        tarball_ = "brightfold-" + gNextVersion + "-" + kUpdateTarget + ".tar.gz";
        ASSERT_EQ(sh("strip -o " + shellQuote(release / "stage/bin/brightfold") + " " +
                     shellQuote(gNextPath)),
                  0);
        ASSERT_EQ(
            sh("tar --owner=0 --group=0 --numeric-owner -czf " + shellQuote(release / tarball_) +
               " -C " + shellQuote(release / "stage") + " ."),
            0);
        const std::string signature =
            key.sign(release / tarball_, "brightfold " + gNextVersion + " " + tarball_);
        ASSERT_FALSE(signature.empty());
        server_.put(tarball_, readWholeFile(release / tarball_));
        Json manifest = {
            {"version", gNextVersion},
            {"notes", "The next version"},
            {"pub_date", "2026-12-15T12:00:00Z"},
            {"platforms",
             {{kUpdateTarget, {{"url", server_.url(tarball_)}, {"signature", signature}}}}}};
        server_.put("latest.json", manifest.dump());
    }

    void start() {
        GSubprocessLauncher* launcher =
            session_->launcher(G_SUBPROCESS_FLAGS_STDERR_PIPE, kControlName);
        g_subprocess_launcher_setenv(launcher, "TMPDIR", (home_ / "tmp").c_str(), TRUE);
        g_subprocess_launcher_setenv(launcher, "BRIGHTFOLD_TEST_UPDATE_ENDPOINT",
                                     server_.url("latest.json").c_str(), TRUE);
        g_subprocess_launcher_setenv(launcher, "BRIGHTFOLD_TEST_UPDATE_KEY", publicKey_.c_str(),
                                     TRUE);
        GError* error = nullptr;
        const std::string program = (root() / "current/bin/brightfold").string();
        app_ = g_subprocess_launcher_spawn(launcher, &error, program.c_str(), nullptr);
        g_object_unref(launcher);
        ASSERT_NE(app_, nullptr) << (error ? error->message : "spawn failed");
        g_subprocess_wait_async(
            app_, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
                static_cast<SelfUpdate*>(data)->ended_ = true;
            },
            this);
        readStderr();
    }

    // Collects the standard error of both processes (the replacement
    // inherits it).
    void readStderr() {
        GInputStream* in = g_subprocess_get_stderr_pipe(app_);
        g_input_stream_read_async(
            in, buffer_, sizeof buffer_, G_PRIORITY_DEFAULT, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* self = static_cast<SelfUpdate*>(data);
                const gssize n =
                    g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
                if (n <= 0) return;
                self->stderr_.append(self->buffer_, static_cast<size_t>(n));
                self->readStderr();
            },
            this);
    }

    // Runs a command through the popover page's bridge; null while the
    // control interface or the page is not there.
    Json command(const std::string& name) {
        const std::string body =
            "return await window.webkit.messageHandlers.brightfold.postMessage({cmd: '" + name +
            "', args: {}});";
        GVariant* reply = session_->control(kControlName, "Eval",
                                            g_variant_new("(ss)", "popover", body.c_str()), "(s)");
        Json value = evalResult(reply);
        if (!value.is_object() || value["ok"] != true) return nullptr;
        return value["value"];
    }

    // Polls `name` until `done` holds for its answer; the last answer.
    Json commandUntil(const std::string& name, const std::function<bool(const Json&)>& done,
                      int timeoutMs) {
        Json last;
        waitUntil(
            [&] {
                last = command(name);
                if (!last.is_null() && done(last)) return true;
                pumpFor(200);
                return false;
            },
            timeoutMs);
        return last;
    }

    pid_t controlOwnerPid() {
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", kControlName), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
        if (!reply) return 0;
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        return static_cast<pid_t>(pid);
    }

    LocalUpdateServer server_;
    std::unique_ptr<DesktopSession> session_;
    GDBusConnection* bus_ = nullptr;
    std::unique_ptr<Watcher> watcher_;
    GSubprocess* app_ = nullptr;
    bool ended_ = false;
    pid_t replacement_ = 0;
    fs::path home_;
    std::string publicKey_;
    std::string tarball_;
    std::string stderr_;
    char buffer_[4096];
};

TEST_F(SelfUpdate, InstallsTheNextVersionAndRestartsIntoIt) {
    start();
    // Generous limits: the machines that run this are shared and slow.
    Json info = commandUntil(
        "app_info", [](const Json& v) { return v.contains("version"); }, 90000);
    ASSERT_FALSE(info.is_null()) << "the application never answered\n" << stderr_;
    ASSERT_EQ(info["version"], gAppVersion);
    const pid_t oldPid = controlOwnerPid();
    ASSERT_GT(oldPid, 0);

    ASSERT_FALSE(command("update_check").is_null());
    Json view = commandUntil(
        "update_view",
        [](const Json& v) { return v["status"] != "checking" && v["status"] != "idle"; }, 60000);
    ASSERT_EQ(view["status"], "available") << view.dump() << "\n" << stderr_;
    EXPECT_EQ(view["version"], gNextVersion);
    EXPECT_EQ(view["header"]["text"], "Update to v" + gNextVersion);

    // The reply may be lost when the restart is quicker than the page.
    command("update_install");

    // The old process ends by itself, cleanly.
    ASSERT_TRUE(waitUntil([this] { return ended_; }, 120000))
        << "the old version is still running\n"
        << stderr_;
    EXPECT_TRUE(g_subprocess_get_if_exited(app_));
    EXPECT_EQ(g_subprocess_get_exit_status(app_), 0) << stderr_;
    EXPECT_EQ(server_.hits(tarball_), 1);

    // The new one comes up on the same bus name, as the new version.
    Json next = commandUntil(
        "app_info", [](const Json& v) { return v.contains("version"); }, 120000);
    ASSERT_FALSE(next.is_null()) << "no process came back after the update\n" << stderr_;
    EXPECT_EQ(next["version"], gNextVersion);
    replacement_ = controlOwnerPid();
    ASSERT_GT(replacement_, 0);
    EXPECT_NE(replacement_, oldPid);
    EXPECT_TRUE(gone(oldPid)) << "the old process is still there";

    // It runs from the per-user installation, started through `current`;
    // the version it replaced is kept for going back.
    EXPECT_EQ(fs::read_symlink(root() / "current"), fs::path("versions") / gNextVersion);
    EXPECT_EQ(fs::read_symlink(root() / "previous"), fs::path("versions") / gAppVersion);
    EXPECT_TRUE(fs::exists(root() / "versions" / gAppVersion / "bin/brightfold"));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(replacement_) + "/exe"),
              root() / "versions" / gNextVersion / "bin/brightfold");
    std::ifstream cmdline("/proc/" + std::to_string(replacement_) + "/cmdline");
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    EXPECT_EQ(argv0, (root() / "current/bin/brightfold").string());

    Json after = command("update_view");
    EXPECT_EQ(after["status"], "idle");
    EXPECT_EQ(after["row"]["status"], "Version " + gNextVersion);
    // The download's temporary folder is gone.
    for (const auto& item : fs::directory_iterator(home_ / "tmp"))
        EXPECT_FALSE(item.path().filename().string().starts_with("brightfold-update-"))
            << item.path();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s BRIGHTFOLD VERSION NEXT_BUILD NEXT_VERSION\n", argv[0]);
        return 2;
    }
    gAppPath = argv[1];
    gAppVersion = argv[2];
    gNextPath = argv[3];
    gNextVersion = argv[4];
    return RUN_ALL_TESTS();
}
