// The set-up every desktop test shares: the private session bus it runs on
// (run_desktop_test.sh starts one), a throw-away home with the application's
// data and config folders, the launcher that starts a program in that home,
// and calls to the application's test-control interface on the bus.
#pragma once

#include <gio/gio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace brightfold::desktop_test {

class DesktopSession {
public:
    // The home is <temp>/brightfold-<name>-<pid>, made anew.
    explicit DesktopSession(const std::string& name)
        : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
          home_(std::filesystem::temp_directory_path() /
                ("brightfold-" + name + "-" + std::to_string(getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
        std::filesystem::create_directories(dataFolder());
        std::filesystem::create_directories(home_ / "config");
    }
    ~DesktopSession() {
        if (bus_) g_object_unref(bus_);
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Null when the test does not run on a session bus of its own.
    GDBusConnection* bus() const { return bus_; }
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path dataFolder() const { return home_ / "data/io.brightfold.Brightfold"; }
    std::filesystem::path dataFile() const { return dataFolder() / "brightfold.json"; }
    // Writes the data file the application starts from.
    void seed(const std::string& fileText) const { std::ofstream(dataFile()) << fileText; }

    // A launcher whose programs live in the private home (HOME, XDG_DATA_HOME,
    // XDG_CONFIG_HOME) and, given a name, offer the test-control interface
    // under it. The caller releases it.
    GSubprocessLauncher* launcher(GSubprocessFlags flags, const char* controlName = nullptr) const {
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
        g_subprocess_launcher_setenv(launcher, "HOME", home_.c_str(), TRUE);
        g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
        g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
        if (controlName)
            g_subprocess_launcher_setenv(launcher, "BRIGHTFOLD_TEST_CONTROL", controlName, TRUE);
        return launcher;
    }

    // One call to the test-control interface of the application that took
    // `controlName`: the reply, or null with `error` set when asked for.
    GVariant* control(const char* controlName, const char* method, GVariant* params,
                      const char* replyType, GError** error = nullptr) const {
        return g_dbus_connection_call_sync(bus_, controlName, "/io/brightfold/TestControl",
                                           "io.brightfold.TestControl", method, params,
                                           replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                           G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, error);
    }

private:
    GDBusConnection* bus_;
    std::filesystem::path home_;
};

}  // namespace brightfold::desktop_test
