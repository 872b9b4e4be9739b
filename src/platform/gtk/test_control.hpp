// A small D-Bus interface for the desktop tests, exported only when the
// environment names a bus name for it (BRIGHTFOLD_TEST_CONTROL); a normal run
// never has it. It reads window state and lets a test run a script in a page.
#pragma once

#include <gio/gio.h>

#include <string>

namespace brightfold::gtk {

class GtkPlatform;

class TestControl {
public:
    static constexpr const char* kPath = "/io/brightfold/TestControl";
    static constexpr const char* kInterface = "io.brightfold.TestControl";

    TestControl(GDBusConnection* connection, GtkPlatform& platform, std::string busName);
    ~TestControl();
    TestControl(const TestControl&) = delete;
    TestControl& operator=(const TestControl&) = delete;

private:
    static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* params,
                             GDBusMethodInvocation* invocation, gpointer self);

    GDBusConnection* connection_;
    GtkPlatform& platform_;
    guint objectId_ = 0;
    guint ownerId_ = 0;
};

}  // namespace brightfold::gtk
