// Windows, screens, tray item, shortcut, events and the main loop.
#include "platform/gtk/gtk_platform.hpp"

#include <gdk/gdkx.h>
#include <keybinder.h>
// Xlib defines Status as a macro; the port's Status type is meant here.
#undef Status

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/app_info.hpp"
#include "platform/gtk/file_watch.hpp"
#include "platform/gtk/page_view.hpp"

namespace brightfold::gtk {

namespace {

constexpr const char* kHotkeyAccelerator = "<Ctrl><Alt>s";
// A click on the tray item is reported as a point; the item is taken to be a
// square of this many logical points centred on it (a usual panel icon).
constexpr int kTrayItemSize = 24;

bool onX11() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

int screenScale() {
    GdkWindow* root = gdk_get_default_root_window();
    int scale = root ? gdk_window_get_scale_factor(root) : 1;
    return scale > 0 ? scale : 1;
}

// A timestamp the window manager accepts for focus changes started outside
// any input event (tray clicks come over D-Bus).
guint32 focusTimestamp(GtkWindow* window) {
    guint32 time = gtk_get_current_event_time();
    if (time != GDK_CURRENT_TIME) return time;
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) return gdk_x11_get_server_time(gdkWindow);
    return GDK_CURRENT_TIME;
}

}  // namespace

GtkPlatform::GtkPlatform(GtkApplication* app, GtkPlatformOptions options, PlatformEvents events)
    : app_(app), options_(options), events_(std::move(events)) {}

GtkPlatform::~GtkPlatform() {
    if (hotkeyBound_ && !portalShortcut_) keybinder_unbind_all(kHotkeyAccelerator);
    portalShortcut_.reset();
    for (PageWindow* w : {&main_, &popover_}) {
        if (w->window) gtk_widget_destroy(GTK_WIDGET(w->window));
    }
}

WebKitWebView* GtkPlatform::makeView(WindowId id, bool transparent) {
    PageViewOptions options;
    options.automation = options_.automation;
    options.transparent = transparent;
    if (id == WindowId::main) options.related = popover_.view;
    WebKitWebView* view = createPageView(
        options,
        [this](const std::string& cmd, const Json& args, std::function<void(Result<Json>)> reply) {
            if (events_.command) {
                events_.command(cmd, args, std::move(reply));
            } else {
                reply(fail("the host is not ready"));
            }
        },
        [this](const std::string& uri) { (void)openUrl(uri); });
    g_object_set_data(G_OBJECT(view), "brightfold-platform", this);
    g_object_set_data(G_OBJECT(view), "brightfold-window",
                      GINT_TO_POINTER(id == WindowId::main ? 0 : 1));
    g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
            if (event != WEBKIT_LOAD_FINISHED) return;
            auto* self =
                static_cast<GtkPlatform*>(g_object_get_data(G_OBJECT(v), "brightfold-platform"));
            const bool isMain =
                GPOINTER_TO_INT(g_object_get_data(G_OBJECT(v), "brightfold-window")) == 0;
            PageWindow& w = isMain ? self->main_ : self->popover_;
            w.loaded = true;
            // Events sent while the page was still loading.
            for (const std::string& script : w.pendingScripts) runScript(v, script);
            w.pendingScripts.clear();
            if (self->events_.pageLoaded) self->events_.pageLoaded(isMain ? "main" : "popover");
        }),
        nullptr);
    // A page's web process that dies is started again with the same page, so
    // a window never stays blank.
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason, gpointer) {
            auto* self =
                static_cast<GtkPlatform*>(g_object_get_data(G_OBJECT(v), "brightfold-platform"));
            const bool isMain =
                GPOINTER_TO_INT(g_object_get_data(G_OBJECT(v), "brightfold-window")) == 0;
            (isMain ? self->main_ : self->popover_).loaded = false;
            loadPage(v, isMain ? "index.html" : "popover.html");
        }),
        nullptr);
    return view;
}

void GtkPlatform::createWindows() {
    createPopoverWindow();
    createMainWindow();
    if (options_.automation) {
        // A WebDriver session drives the app's own views: its first browsing
        // context is the main window; the popover is listed beside it.
        g_signal_connect(
            sharedWebContext(true), "automation-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                WebKitApplicationInfo* info = webkit_application_info_new();
                webkit_application_info_set_name(info, kAppName);
                webkit_automation_session_set_application_info(session, info);
                webkit_application_info_unref(info);
                g_signal_connect(
                    session, "create-web-view",
                    G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                        return static_cast<GtkPlatform*>(p)->ensureView(WindowId::main);
                    }),
                    self);
            }),
            this);
    }
}

void GtkPlatform::createMainWindow() {
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app_));
    gtk_window_set_title(window, kAppName);
    gtk_window_set_icon_name(window, kAppId);
    gtk_window_set_default_size(window, 980, 680);
    GdkGeometry hints{};
    hints.min_width = 780;
    hints.min_height = 540;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);

    // Closing hides: the page keeps its state for the life of the process.
    // Without a tray host nothing would be left to bring it back, so the
    // window is minimised instead.
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer self) -> gboolean {
                         auto* platform = static_cast<GtkPlatform*>(self);
                         if (platform->trayHostMissing_) {
                             gtk_window_iconify(GTK_WINDOW(w));
                         } else if (platform->events_.mainCloseRequested) {
                             platform->events_.mainCloseRequested();
                         } else {
                             platform->hide(WindowId::main);
                         }
                         return TRUE;
                     }),
                     this);
    g_signal_connect(window, "focus-in-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         auto* platform = static_cast<GtkPlatform*>(self);
                         if (platform->events_.mainFocused) platform->events_.mainFocused();
                         return FALSE;
                     }),
                     this);
    main_.window = window;
}

void GtkPlatform::createMainView() {
    // Related to the popover's view, whose web process it shares. Nothing
    // waits for the popover's load: the main window may be shown at any
    // moment of start-up (first launch, no tray host, a second start), and a
    // view made while the popover's first load is still under way joins the
    // same process.
    WebKitWebView* view = makeView(WindowId::main, false);
    gtk_container_add(GTK_CONTAINER(main_.window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    main_.view = view;
    loadPage(view, "index.html");
}

WebKitWebView* GtkPlatform::ensureView(WindowId id) {
    if (id == WindowId::main && !main_.view && main_.window) createMainView();
    return page(id).view;
}

void GtkPlatform::createPopoverWindow() {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_application(window, app_);
    gtk_window_set_title(window, "Brightfold Popover");
    gtk_window_set_default_size(window, 336, 460);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(window, TRUE);

    // Transparent background: needs a visual with alpha and a compositor to
    // blend it. Without them the page draws on an opaque window.
    bool transparent = false;
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    GdkVisual* rgba = screen ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (!rgba) {
        g_warning("popover vibrancy failed: the screen has no visual with an alpha channel");
    } else if (!gdk_screen_is_composited(screen)) {
        g_warning("popover vibrancy failed: no compositing manager is running");
    } else {
        gtk_widget_set_visual(GTK_WIDGET(window), rgba);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
        transparent = true;
    }

    WebKitWebView* view = makeView(WindowId::popover, transparent);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));

    g_signal_connect(window, "focus-out-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer self) -> gboolean {
                         auto* platform = static_cast<GtkPlatform*>(self);
                         // Only a focus loss of the shown popover counts; the
                         // focus-out that follows our own hiding does not.
                         if (!gtk_widget_get_visible(w)) return FALSE;
                         if (platform->events_.popoverFocusLost) {
                             platform->events_.popoverFocusLost();
                         } else {
                             platform->hide(WindowId::popover);
                         }
                         return FALSE;
                     }),
                     this);
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<GtkPlatform*>(self)->hide(WindowId::popover);
                         return TRUE;
                     }),
                     this);
    popover_.window = window;
    popover_.view = view;
    loadPage(view, "popover.html");
}

Status GtkPlatform::createTray(GDBusConnection* connection) {
    if (!connection) return fail("no session bus for the tray item");
    TrayCallbacks callbacks;
    callbacks.activate = [this](int x, int y) {
        const double size = kTrayItemSize * screenScale();
        TrayRect rect{x - size / 2, y - size / 2, size, size};
        tray_->setRect(rect);
        if (events_.trayActivate) events_.trayActivate(rect);
    };
    callbacks.menuItem = [this](const std::string& id) {
        if (events_.menuItem) events_.menuItem(id);
    };
    callbacks.hostChanged = [this](bool shown) {
        if (events_.trayHostChanged) events_.trayHostChanged(shown);
    };
    tray_ = std::make_unique<SniTray>(connection, std::move(callbacks));
    Status started = tray_->start("$");
    if (!started) tray_.reset();
    return started;
}

GtkWindow* GtkPlatform::window(WindowId id) const { return page(id).window; }
WebKitWebView* GtkPlatform::view(WindowId id) const { return page(id).view; }
bool GtkPlatform::pageLoaded(WindowId id) const { return page(id).loaded; }

bool GtkPlatform::windowExists(WindowId id) { return page(id).window != nullptr; }

std::optional<bool> GtkPlatform::isVisible(WindowId id) {
    GtkWindow* w = page(id).window;
    if (!w) return std::nullopt;
    return gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE;
}

void GtkPlatform::show(WindowId id) {
    ensureView(id);
    if (GtkWindow* w = page(id).window) {
        gtk_widget_show(GTK_WIDGET(w));
        // Sticky and above are window-manager state: set again on each map.
        if (id == WindowId::popover) {
            gtk_window_stick(w);
            gtk_window_set_keep_above(w, TRUE);
        }
    }
}

void GtkPlatform::hide(WindowId id) {
    if (GtkWindow* w = page(id).window) gtk_widget_hide(GTK_WIDGET(w));
}

void GtkPlatform::focus(WindowId id) {
    GtkWindow* w = page(id).window;
    if (!w) return;
    gtk_window_present_with_time(w, focusTimestamp(w));
    if (WebKitWebView* view = ensureView(id)) gtk_widget_grab_focus(GTK_WIDGET(view));
}

void GtkPlatform::moveTo(WindowId id, double x, double y) {
    if (GtkWindow* w = page(id).window) {
        gtk_window_move(w, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
}

void GtkPlatform::resize(WindowId id, double width, double height) {
    GtkWindow* w = page(id).window;
    if (!w || !(width > 0) || !(height > 0)) return;
    const int wPx = static_cast<int>(std::lround(width));
    const int hPx = static_cast<int>(std::lround(height));
    // A window that the user cannot resize takes its size from its content's
    // request, so the page's view asks for exactly the new size.
    if (page(id).view) gtk_widget_set_size_request(GTK_WIDGET(page(id).view), wPx, hPx);
    gtk_window_resize(w, wPx, hPx);
}

std::optional<double> GtkPlatform::outerWidth(WindowId id) {
    GtkWindow* w = page(id).window;
    if (!w) return std::nullopt;
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(w));
    if (gdkWindow && gtk_widget_get_visible(GTK_WIDGET(w))) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdkWindow, &frame);
        return static_cast<double>(frame.width) * scale;
    }
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return static_cast<double>(width) * scale;
}

std::optional<double> GtkPlatform::scaleFactor(WindowId id) {
    GtkWindow* w = page(id).window;
    if (!w) return std::nullopt;
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w)));
}

void GtkPlatform::setActivationPolicy(ActivationPolicy policy) {
    // A Linux desktop lists a window in its task bar while it is shown and
    // has no separate application icon to add or remove: the policy is kept
    // for the record only.
    policy_ = policy;
}

std::optional<std::vector<Monitor>> GtkPlatform::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    std::vector<Monitor> list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (!monitor) continue;
        GdkRectangle g{};
        gdk_monitor_get_geometry(monitor, &g);
        const double k = gdk_monitor_get_scale_factor(monitor);
        list.push_back(Monitor{g.x * k, g.y * k, g.width * k, g.height * k, k});
    }
    if (list.empty()) return std::nullopt;
    return list;
}

std::optional<Monitor> GtkPlatform::primaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle g{};
    gdk_monitor_get_geometry(monitor, &g);
    const double k = gdk_monitor_get_scale_factor(monitor);
    return Monitor{g.x * k, g.y * k, g.width * k, g.height * k, k};
}

std::optional<Point> GtkPlatform::cursorPosition() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const double k = screenScale();
    return Point{x * k, y * k};
}

bool GtkPlatform::trayExists() { return tray_ != nullptr; }

void GtkPlatform::setTrayTitle(const std::string& title) {
    if (tray_) tray_->setTitle(title);
}

std::optional<TrayRect> GtkPlatform::trayRect() {
    if (!tray_) return std::nullopt;
    return tray_->rect();
}

bool GtkPlatform::hotkeyRegistered() { return hotkeyBound_; }

Status GtkPlatform::registerHotkey(std::function<void()> onPress) {
    if (hotkeyBound_) return Status::success();
    if (!onX11() || options_.portalShortcut) {
        // Wayland gives no application a key grab: the desktop's portal binds
        // the shortcut, after the user confirms it once.
        GDBusConnection* bus = sessionBus();
        if (Status offered = PortalShortcut::available(bus); !offered) {
            return fail(
                "Ctrl+Alt+S could not be registered: this Wayland session has no X11 key grab "
                "and " +
                offered.error() + ".");
        }
        hotkeyHandler_ = std::move(onPress);
        portalShortcut_ = std::make_unique<PortalShortcut>(
            bus,
            [this] {
                if (hotkeyHandler_) hotkeyHandler_();
            },
            [](const std::string& reason) {
                std::fprintf(stderr,
                             "brightfold: the global shortcut Ctrl+Alt+S is not bound: %s\n",
                             reason.c_str());
            });
        portalShortcut_->start();
        hotkeyBound_ = true;
        return Status::success();
    }
    static bool initialised = false;
    if (!initialised) {
        keybinder_init();
        initialised = true;
    }
    hotkeyHandler_ = std::move(onPress);
    // keybinder grabs the key press only, so the handler sees key-down events.
    const gboolean bound = keybinder_bind(
        kHotkeyAccelerator,
        +[](const char*, void* self) {
            auto* platform = static_cast<GtkPlatform*>(self);
            if (platform->hotkeyHandler_) platform->hotkeyHandler_();
        },
        this);
    if (!bound) {
        hotkeyHandler_ = nullptr;
        return fail("Ctrl+Alt+S could not be registered: another application already uses it.");
    }
    hotkeyBound_ = true;
    return Status::success();
}

Status GtkPlatform::unregisterHotkey() {
    if (portalShortcut_) {
        portalShortcut_.reset();  // closes the portal session
    } else if (hotkeyBound_) {
        keybinder_unbind_all(kHotkeyAccelerator);
    }
    hotkeyBound_ = false;
    hotkeyHandler_ = nullptr;
    return Status::success();
}

void GtkPlatform::emitEvent(const std::string& name) {
    const std::string script =
        "window.__brightfoldDispatch && window.__brightfoldDispatch(" + Json(name).dump() + ");";
    for (PageWindow* w : {&main_, &popover_}) {
        if (w->view && w->loaded) {
            runScript(w->view, script);
        } else if (w->view) {
            // A page made on demand (the main page when its window first
            // shows) gets what was sent meanwhile, such as the popover's
            // "add income" request.
            w->pendingScripts.push_back(script);
        }
    }
}

void GtkPlatform::quit(int status) {
    exitStatus_ = status;
    for (PageWindow* w : {&main_, &popover_}) {
        if (w->window) gtk_widget_hide(GTK_WIDGET(w->window));
    }
    g_application_quit(G_APPLICATION(app_));
}

TimeMs GtkPlatform::now() { return static_cast<TimeMs>(g_get_real_time()) / 1000.0; }

double GtkPlatform::monotonicMs() { return static_cast<double>(g_get_monotonic_time()) / 1000.0; }

void GtkPlatform::postToMain(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkPlatform::every(double intervalMs, std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    const guint interval = intervalMs < 1 ? 1u : static_cast<guint>(intervalMs);
    auto tick = +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_CONTINUE;
    };
    auto drop = +[](gpointer data) { delete static_cast<std::function<void()>*>(data); };
    // Whole seconds use the coarse timer so that idle wake-ups coalesce.
    if (interval % 1000 == 0) {
        g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, interval / 1000, tick, heap, drop);
    } else {
        g_timeout_add_full(G_PRIORITY_DEFAULT, interval, tick, heap, drop);
    }
}

}  // namespace brightfold::gtk
