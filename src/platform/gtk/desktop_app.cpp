// Start-up of the desktop application: one instance per user (a second start
// brings the running one's main window forward), the two windows, the tray
// item and the host over the GTK platform.
#include "platform/gtk/desktop_app.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.hpp"
#include "app/ports/stripe_sync.hpp"
#include "host/host.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "platform/gtk/packagekit.hpp"
#include "platform/gtk/page_view.hpp"
#ifdef BRIGHTFOLD_TEST_HOOKS
#include "platform/gtk/test_control.hpp"
#endif
#include "adapters/update/install.hpp"
#include "adapters/update/relaunch.hpp"
#include "adapters/update/updater.hpp"

#ifdef BRIGHTFOLD_HAVE_STRIPE
#include "adapters/stripe/stripe_adapters.hpp"
#include "app/stripe/sync_runner.hpp"
#endif

namespace brightfold::gtk {

namespace {

// Test hooks, read from the environment only by the desktop tests: the bus
// name of the test control interface, and (with it) WebDriver automation,
// which WebKitWebDriver asks for with "--automation", and a local update
// server with the key the test made. Without the control name none of them
// is read, so a normal run always uses the build's update settings. Only the
// test program (BRIGHTFOLD_TEST_HOOKS) reads them: in `brightfold` they stay
// empty and their names are not in the program.
struct TestHooks {
    std::string controlName;
    bool automation = false;
    bool portalShortcut = false;
    std::string updateEndpoint;
    std::string updateKey;
};

// What the user is told when no tray host draws the item.
constexpr const char* kNoTrayTitle = "Brightfold has no place in the tray";
constexpr const char* kNoTrayBody =
    "This desktop shows no tray icons (StatusNotifierItem), so Brightfold stays in its window. "
    "Install the desktop's AppIndicator/KStatusNotifierItem support (on GNOME, the \"AppIndicator "
    "and "
    "KStatusNotifierItem Support\" extension, package gnome-shell-extension-appindicator) and "
    "Brightfold "
    "moves to the tray by itself.";
// A tray host that goes away for longer than this (not a panel restarting)
// counts as missing.
constexpr guint kTrayHostGraceSeconds = 5;

struct App {
    GtkApplication* gtkApp = nullptr;
    TestHooks hooks;
    std::unique_ptr<GtkPlatform> platform;
#ifdef BRIGHTFOLD_HAVE_STRIPE
    std::unique_ptr<KeyStore> keyStore;
    std::unique_ptr<StripeRelay> relay;
    std::unique_ptr<StripeSyncRunner> sync;
#endif
    std::unique_ptr<UpdateService> updater;
    std::unique_ptr<Host> host;
#ifdef BRIGHTFOLD_TEST_HOOKS
    std::unique_ptr<TestControl> testControl;
#endif
    bool firstActivation = true;
    bool trayHostKnown = false;
    bool trayHostMissing = false;
    bool trayNoticeSent = false;
    guint trayGraceTimer = 0;
    bool reportedLoaded = false;
    int startupStatus = 0;
    int exitStatus = 0;
};

// No tray host draws the item: the main window is shown (closing it then
// minimises it), and the user is told once what to install.
void enterTrayHostMissing(App* app) {
    if (app->trayHostMissing) return;
    app->trayHostMissing = true;
    app->platform->setTrayHostMissing(true);
    app->host->onMenuItem("open");
    if (app->trayNoticeSent) return;
    app->trayNoticeSent = true;
    std::fprintf(
        stderr,
        "brightfold: no tray host (StatusNotifierItem) on the session bus; showing the main "
        "window. "
        "Install the desktop's AppIndicator/KStatusNotifierItem support to use the tray.\n");
    if (Status sent = app->platform->showNotification(kNoTrayTitle, kNoTrayBody); !sent) {
        std::fprintf(stderr, "brightfold: %s\n", sent.error().c_str());
    }
}

void onTrayHostChanged(App* app, bool shown) {
    const bool atStart = !app->trayHostKnown;
    app->trayHostKnown = true;
    if (app->trayGraceTimer) {
        g_source_remove(app->trayGraceTimer);
        app->trayGraceTimer = 0;
    }
    if (shown) {
        // The item is drawn again: back to tray-only, the window goes to the
        // tray as its close button would send it.
        if (!app->trayHostMissing) return;
        app->trayHostMissing = false;
        app->platform->setTrayHostMissing(false);
        app->host->onMainCloseRequested();
        return;
    }
    if (atStart) {
        enterTrayHostMissing(app);
        return;
    }
    app->trayGraceTimer = g_timeout_add_seconds(
        kTrayHostGraceSeconds,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<App*>(data);
            self->trayGraceTimer = 0;
            enterTrayHostMissing(self);
            return G_SOURCE_REMOVE;
        },
        app);
}

// The updater: a per-user installation is updated in place; a system-wide
// one (the .deb under /usr) hands the verified package to PackageKit. The
// restart starts the installed program and ends this process.
std::unique_ptr<UpdateService> makeDesktopUpdater(App& app) {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    update::UpdaterConfig config;
    const TestHooks& hooks = app.hooks;
    config.endpoint =
        hooks.updateEndpoint.empty() ? update::builtInEndpoint() : hooks.updateEndpoint;
    config.publicKey = hooks.updateKey.empty() ? update::builtInPublicKey() : hooks.updateKey;
    config.currentVersion = kAppVersion;
    config.installRoot = update::defaultInstallRoot();
    config.systemInstall = !self.empty() && update::isSystemInstall(self);
    if (config.systemInstall) config.installSystemPackage = &installWithPackageKit;
    const std::string next = config.systemInstall
                                 ? self
                                 : config.installRoot + "/current/" + update::kInstalledExecutable;
    config.restart = [&app, next]() -> Status {
        restoreScriptEngineEnvironment();
        if (Status started = update::launchReplacement(next); !started) return started;
        app.platform->quit(0);
        return {};
    };
    return update::makeUpdater(std::move(config));
}

void onStartup(GApplication* application, gpointer data) {
    auto* app = static_cast<App*>(data);
    // Nothing but the tray item keeps the process alive while both windows
    // are hidden.
    g_application_hold(application);

    PlatformEvents events;
    events.trayActivate = [app](const TrayRect& rect) { app->host->onTrayActivate(rect); };
    events.menuItem = [app](const std::string& id) { app->host->onMenuItem(id); };
    events.popoverFocusLost = [app] { app->host->onPopoverFocusLost(); };
    events.mainCloseRequested = [app] { app->host->onMainCloseRequested(); };
    events.mainFocused = [app] { app->host->onMainFocused(); };
    events.command = [app](const std::string& cmd, const Json& args,
                           std::function<void(Result<Json>)> reply) {
        app->host->dispatch(cmd, args, std::move(reply));
    };
    events.pageLoaded = [app](const std::string&) {
        if (app->reportedLoaded || app->hooks.controlName.empty()) return;
        // The pages made so far: the popover's, and the main page's once its
        // window has been shown (at the very first launch, or without a tray).
        const bool mainDone =
            !app->platform->view(WindowId::main) || app->platform->pageLoaded(WindowId::main);
        if (mainDone && app->platform->pageLoaded(WindowId::popover)) {
            app->reportedLoaded = true;
            std::printf("brightfold: pages loaded\n");
            std::fflush(stdout);
        }
    };
    events.trayHostChanged = [app](bool shown) { onTrayHostChanged(app, shown); };
    GtkPlatformOptions options;
    options.automation = app->hooks.automation;
    options.portalShortcut = app->hooks.portalShortcut;
    app->platform = std::make_unique<GtkPlatform>(app->gtkApp, options, std::move(events));

    StripeAdapters stripe;
#ifdef BRIGHTFOLD_HAVE_STRIPE
    app->keyStore = makeSecretServiceKeyStore();
    app->relay = makeCurlStripeRelay(*app->platform, *app->keyStore, kStripeApiBase);
    stripe.keyStore = app->keyStore.get();
    stripe.relay = app->relay.get();
#endif
    app->host = std::make_unique<Host>(*app->platform, stripe);
#ifdef BRIGHTFOLD_HAVE_STRIPE
    // The sync runner works over the host's context, so it comes second.
    app->sync = makeStripeSyncRunner(app->host->context());
    app->host->context().stripeSync = app->sync.get();
#endif
    app->updater = makeDesktopUpdater(*app);
    app->host->context().updater = app->updater.get();
    if (Status started = app->host->start(); !started) {
        std::fprintf(stderr, "brightfold: start-up failed: %s\n", started.error().c_str());
        app->startupStatus = 1;
        g_application_quit(application);
        return;
    }

    app->platform->createWindows();
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (Status tray = app->platform->createTray(bus); !tray) {
        std::fprintf(stderr, "brightfold: the tray item could not be created: %s\n",
                     tray.error().c_str());
        app->startupStatus = 1;
        g_application_quit(application);
        return;
    }
#ifdef BRIGHTFOLD_TEST_HOOKS
    if (!app->hooks.controlName.empty() && bus) {
        app->testControl =
            std::make_unique<TestControl>(bus, *app->platform, app->hooks.controlName);
    }
#endif
}

void onActivate(GApplication*, gpointer data) {
    auto* app = static_cast<App*>(data);
    // The first activation is this process's own start: nothing to show.
    // Later ones come from a second start of the application.
    if (app->firstActivation) {
        app->firstActivation = false;
        return;
    }
    if (app->host) app->host->onMenuItem("open");
}

void onShutdown(GApplication*, gpointer data) {
    auto* app = static_cast<App*>(data);
    // Leaves a copied image with the clipboard manager before the process goes.
    if (GdkDisplay* display = gdk_display_get_default()) {
        gtk_clipboard_store(gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD));
    }
    if (app->trayGraceTimer) g_source_remove(app->trayGraceTimer);
    app->trayGraceTimer = 0;
    if (app->platform) app->exitStatus = app->platform->exitStatus();
#ifdef BRIGHTFOLD_TEST_HOOKS
    app->testControl.reset();
#endif
    app->host.reset();
    app->updater.reset();
#ifdef BRIGHTFOLD_HAVE_STRIPE
    app->sync.reset();
    app->relay.reset();
    app->keyStore.reset();
#endif
    app->platform.reset();
}

// The command line, in GApplication's own parser: --help and its variants
// come with it, --version is ours. The man page (data/brightfold.1.in) lists
// the same options.
constexpr GOptionEntry kOptions[] = {
    {"version", 'v', G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, "Print the version and exit",
     nullptr},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
};
constexpr const char* kOptionsSummary = "Shows your recurring revenue (MRR) in the desktop's tray.";
constexpr const char* kOptionsDescription =
    "A second start brings the running Brightfold's main window forward.\n"
    "Your data: $XDG_DATA_HOME/io.brightfold.Brightfold/brightfold.json\n"
    "(~/.local/share/io.brightfold.Brightfold/ when XDG_DATA_HOME is not set).";

gint onHandleLocalOptions(GApplication*, GVariantDict* options, gpointer) {
    if (g_variant_dict_contains(options, "version")) {
        std::printf("brightfold %s\n", kAppVersion);
        return 0;
    }
    return -1;  // go on with the normal start
}

}  // namespace

int run(int argc, char** argv) {
    // X11 first: global shortcuts and window placement work there; Wayland
    // is the fallback.
    gdk_set_allowed_backends("x11,wayland");
    preferScriptInterpreter();

    // Started by an update: let the old process end before claiming the
    // single-instance name, so this one is not handed over to it.
    update::waitForReplacedProcess();

    App app;
    std::vector<char*> args(argv, argv + argc);
#ifdef BRIGHTFOLD_TEST_HOOKS
    if (const char* control = g_getenv("BRIGHTFOLD_TEST_CONTROL"); control && *control) {
        app.hooks.controlName = control;
        if (const char* shortcut = g_getenv("BRIGHTFOLD_TEST_SHORTCUT");
            shortcut && std::strcmp(shortcut, "portal") == 0) {
            app.hooks.portalShortcut = true;
        }
        if (const char* endpoint = g_getenv("BRIGHTFOLD_TEST_UPDATE_ENDPOINT"))
            app.hooks.updateEndpoint = endpoint;
        if (const char* key = g_getenv("BRIGHTFOLD_TEST_UPDATE_KEY")) app.hooks.updateKey = key;
        for (auto it = args.begin() + 1; it != args.end();) {
            if (std::strcmp(*it, "--automation") == 0) {
                app.hooks.automation = true;
                it = args.erase(it);
            } else {
                ++it;
            }
        }
    }
#endif
    args.push_back(nullptr);

    GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
    if (app.hooks.automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    app.gtkApp = gtk_application_new(kAppId, flags);
    g_set_application_name(kAppName);
    g_application_add_main_option_entries(G_APPLICATION(app.gtkApp), kOptions);
    g_application_set_option_context_summary(G_APPLICATION(app.gtkApp), kOptionsSummary);
    g_application_set_option_context_description(G_APPLICATION(app.gtkApp), kOptionsDescription);
    g_signal_connect(app.gtkApp, "handle-local-options", G_CALLBACK(onHandleLocalOptions), nullptr);
    g_signal_connect(app.gtkApp, "startup", G_CALLBACK(onStartup), &app);
    g_signal_connect(app.gtkApp, "activate", G_CALLBACK(onActivate), &app);
    g_signal_connect(app.gtkApp, "shutdown", G_CALLBACK(onShutdown), &app);

    int status = g_application_run(G_APPLICATION(app.gtkApp), static_cast<int>(args.size()) - 1,
                                   args.data());
    g_object_unref(app.gtkApp);
    if (status != 0) return status;
    if (app.startupStatus != 0) return app.startupStatus;
    return app.exitStatus;
}

}  // namespace brightfold::gtk
