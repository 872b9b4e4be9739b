// StatusNotifierItem over GDBus, with the menu exported by libdbusmenu.
#include "platform/gtk/sni_tray.hpp"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "app/app_info.hpp"
#include "platform/gtk/tray_icon.hpp"

namespace brightfold::gtk {

namespace {

// Publishes a tray item as a D-Bus object and keeps its owner informed whether a panel displays
// it. start() exports the object and the menu, then watches for the watcher service. Each time
// that service appears, registerWithWatcher() announces the item, checkHost() asks whether a host
// is present, and setShown() passes changes on. Hosts then read the properties, served from title_
// and constants, and send clicks, which go to the callbacks. Asynchronous callbacks hold a plain
// pointer to the tray, so the destructor cancels pending calls first.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description before the handlers run. Arguments
// therefore arrive with the declared types, and what onGetProperty() returns must have the type
// declared here.
constexpr const char* kItemXml = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)XML";

GDBusNodeInfo* itemNodeInfo() {
    // Parsed on the first call and kept for the life of the process, because registered objects go
    // on using it.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    return info;
}

GVariant* iconPixmaps() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // Several sizes are offered so that a host can pick the one nearest to its panel. The array
    // constructor copies the pixels, so the vector may end with each pass of the loop.
    for (int size : {22, 32, 48}) {
        std::vector<std::uint8_t> argb = renderTrayIconArgb(size);
        GVariant* bytes =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", size, size, bytes);
    }
    return g_variant_builder_end(&builder);
}

}  // namespace

SniTray::SniTray(GDBusConnection* connection, TrayCallbacks callbacks)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), callbacks_(std::move(callbacks)) {
    static int instance = 0;
    // The process id and the counter keep names apart between processes and between trays in one
    // process: the first tray in process 4321 is org.kde.StatusNotifierItem-4321-1.
    busName_ =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++instance);
    cancellable_ = g_cancellable_new();
}

SniTray::~SniTray() {
    // Pending calls still complete after this, with the cancelled error, and their callbacks then
    // do not touch the tray. The watches and subscriptions go next, while the connection they
    // belong to is still referenced.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (watchId_) g_bus_unwatch_name(watchId_);
    if (hostSignalId_) g_dbus_connection_signal_unsubscribe(connection_, hostSignalId_);
    if (ownerId_) g_bus_unown_name(ownerId_);
    if (objectId_) g_dbus_connection_unregister_object(connection_, objectId_);
    if (menuServer_) g_object_unref(menuServer_);
    if (menuRoot_) g_object_unref(menuRoot_);
    if (popup_) gtk_widget_destroy(GTK_WIDGET(popup_));
    g_object_unref(connection_);
}

Status SniTray::start(const std::string& initialTitle) {
    title_ = initialTitle;
    // The null entry is the property setter: the properties are all declared read-only.
    static const GDBusInterfaceVTable vtable = {onMethodCall, onGetProperty, nullptr, {nullptr}};
    GError* error = nullptr;
    objectId_ = g_dbus_connection_register_object(
        connection_, kItemPath, itemNodeInfo()->interfaces[0], &vtable, this, nullptr, &error);
    // An id of zero means that registration failed. Nothing else has been started by then, so the
    // function can simply return the error.
    if (objectId_ == 0) {
        std::string message =
            std::string("tray item could not be exported: ") + (error ? error->message : "");
        if (error) g_error_free(error);
        return fail(message);
    }
    buildMenu();
    if (!menuServer_) return fail("tray menu could not be exported");

    // The object and the menu are exported before the name is requested and the watcher is
    // contacted, so a host that reacts at once finds something to read. No name callbacks are
    // given: start() does not wait for the name to be acquired.
    ownerId_ =
        g_bus_own_name_on_connection(connection_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, nullptr, nullptr, nullptr);
    // A host that starts after the item was registered is announced by the
    // watcher.
    hostSignalId_ = g_dbus_connection_signal_subscribe(
        connection_, kWatcherName, kWatcherName, "StatusNotifierHostRegistered", kWatcherPath,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
            gpointer self) {
            auto* tray = static_cast<SniTray*>(self);
            // Without an accepted registration a new host has no item of ours to draw. In that
            // case the later registration runs checkHost() and finds the host itself.
            if (tray->registered_) tray->setShown(true);
        },
        this, nullptr);
    // Registers now if a watcher runs, and again each time one (re)appears.
    watchId_ =
        g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       onWatcherAppeared, onWatcherVanished, this, nullptr);
    return Status::success();
}

void SniTray::buildMenu() {
    auto* server = dbusmenu_server_new(kMenuPath);
    auto* root = dbusmenu_menuitem_new();
    struct Entry {
        const char* id;
        const char* label;
    };
    // The entry with a null id is the separator. It gets neither a stored id nor a handler.
    for (Entry entry : {Entry{"open", "Open Brightfold"}, Entry{nullptr, nullptr},
                        Entry{"quit", "Quit Brightfold"}}) {
        DbusmenuMenuitem* item = dbusmenu_menuitem_new();
        if (entry.id) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label);
            // The item owns a copy of its id and frees it with itself. One handler serves both
            // entries and reads the id back, so choosing the last one calls menuItem("quit").
            g_object_set_data_full(G_OBJECT(item), "brightfold-id", g_strdup(entry.id), g_free);
            g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(+[](DbusmenuMenuitem* activated, guint, gpointer self) {
                                 auto* tray = static_cast<SniTray*>(self);
                                 const char* id = static_cast<const char*>(
                                     g_object_get_data(G_OBJECT(activated), "brightfold-id"));
                                 if (id && tray->callbacks_.menuItem) tray->callbacks_.menuItem(id);
                             }),
                             this);
        } else {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                           DBUSMENU_CLIENT_TYPES_SEPARATOR);
        }
        dbusmenu_menuitem_child_append(root, item);
        // The parent keeps its own reference to the appended item, so the one from creation is
        // given up here.
        g_object_unref(item);
    }
    dbusmenu_server_set_root(server, root);
    menuServer_ = server;
    menuRoot_ = root;
}

void SniTray::popupMenu(int x, int y) {
    // A host that asks the item to show its own menu (ContextMenu) gets the
    // same two entries as the exported menu.
    if (!popup_) {
        GtkWidget* menu = gtk_menu_new();
        struct Entry {
            const char* id;
            const char* label;
        };
        for (Entry entry : {Entry{"open", "Open Brightfold"}, Entry{nullptr, nullptr},
                            Entry{"quit", "Quit Brightfold"}}) {
            GtkWidget* item = entry.id ? gtk_menu_item_new_with_label(entry.label)
                                       : gtk_separator_menu_item_new();
            if (entry.id) {
                // The ids are string literals that outlive the menu, so they are stored without a
                // copy or a free function.
                g_object_set_data(G_OBJECT(item), "brightfold-id", const_cast<char*>(entry.id));
                g_signal_connect(item, "activate",
                                 G_CALLBACK(+[](GtkMenuItem* activated, gpointer self) {
                                     auto* tray = static_cast<SniTray*>(self);
                                     const char* id = static_cast<const char*>(
                                         g_object_get_data(G_OBJECT(activated), "brightfold-id"));
                                     if (id && tray->callbacks_.menuItem)
                                         tray->callbacks_.menuItem(id);
                                 }),
                                 this);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_widget_show_all(menu);
        popup_ = g_object_ref_sink(menu);
    }
    GdkWindow* root = gdk_get_default_root_window();
    const int scale = root ? gdk_window_get_scale_factor(root) : 1;
    // The host's point is taken as physical pixels, while GTK positions in scaled units. At scale
    // 2 the point (1900, 30) becomes (950, 15), and integer division drops any remainder. The
    // one-pixel rectangle is the anchor: the menu's top left corner goes to its bottom left, so
    // the menu opens below the point.
    GdkRectangle at{x / (scale > 0 ? scale : 1), y / (scale > 0 ? scale : 1), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup_), root, &at, GDK_GRAVITY_SOUTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

void SniTray::setTitle(const std::string& title) {
    // An unchanged title sends nothing, which spares hosts from reading the properties again.
    if (title == title_) return;
    // Stored before the signals go out. NewTitle and NewToolTip carry no text, so a host reacts by
    // reading the property, and must then get the new value. The label signal brings the text
    // along.
    title_ = title;
    emit("NewTitle");
    emit("NewToolTip");
    emit("XAyatanaNewLabel", g_variant_new("(ss)", title_.c_str(), ""));
}

void SniTray::emit(const char* signal, GVariant* params) {
    // The null destination makes this a broadcast to all listeners. Signals without arguments pass
    // null params, and a floating value given here is taken over by the call.
    g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal, params,
                                  nullptr);
}

GVariant* SniTray::toolTip() const {
    GVariantBuilder pixmaps;
    // Left without entries on purpose: the tooltip names its icon by kAppId and sends no pixels.
    // The type given here lets the empty array be built, as there is no element to infer it from.
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    return g_variant_new("(sa(iiay)ss)", kAppId, &pixmaps, kAppName, title_.c_str());
}

void SniTray::registerWithWatcher() {
    // The watcher is given the bus name, not an object path. No reply type is demanded, so any
    // answer without an error counts as acceptance.
    g_dbus_connection_call(
        connection_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                auto* tray = static_cast<SniTray*>(self);
                // Set before checkHost(), so that a host registering while that question is under
                // way is already noticed by the signal handler in start().
                tray->registered_ = true;
                g_variant_unref(reply);
                tray->checkHost();
            } else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                static_cast<SniTray*>(self)->setShown(false);
            }
            if (error) g_error_free(error);  // the cancelled case: `self` may be gone
        },
        this);
}

void SniTray::checkHost() {
    // A watcher without a host (a panel that died, a bare watcher) shows
    // nothing. A watcher that does not say is taken to have one.
    g_dbus_connection_call(
        connection_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error) {
                const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                g_error_free(error);
                if (!cancelled) static_cast<SniTray*>(self)->setShown(true);
                return;
            }
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            // Only a boolean false counts as having no host. A value of another type is treated
            // like a failed query, and the item is taken as shown.
            const bool host = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ||
                              g_variant_get_boolean(value);
            g_variant_unref(value);
            g_variant_unref(reply);
            static_cast<SniTray*>(self)->setShown(host);
        },
        this);
}

void SniTray::setShown(bool shown) {
    // shown_ starts at -1, which equals neither 0 nor 1, so the first answer is reported even when
    // it is false. The sequence false, false, true calls hostChanged twice: on -1 to 0 and on 0 to
    // 1.
    const int now = shown ? 1 : 0;
    if (shown_ == now) return;
    // Updated before the callback, so that shown() already gives the new state to an owner that
    // asks from inside it.
    shown_ = now;
    if (callbacks_.hostChanged) callbacks_.hostChanged(shown);
}

void SniTray::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    // Also runs shortly after start() if a watcher is already there, so this is the single route
    // to registration. A restarted watcher knows nothing of earlier items and has to be told
    // again.
    static_cast<SniTray*>(self)->registerWithWatcher();
}

void SniTray::onWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* tray = static_cast<SniTray*>(self);
    // Also called when no watcher exists at start, which gives the owner its first answer of
    // false. The flag is cleared first, so registered() and shown() agree when the owner is told.
    tray->registered_ = false;
    tray->setShown(false);
}

void SniTray::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                           gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    // Copied because answering consumes the invocation that `method` belongs to, and the name is
    // still compared after the answer.
    const std::string name = method;
    if (name == "Activate" || name == "ContextMenu" || name == "SecondaryActivate") {
        gint32 x = 0, y = 0;
        // The coordinates have to be read before the answer for the same reason: `params` belongs
        // to the invocation as well.
        g_variant_get(params, "(ii)", &x, &y);
        // Answer first: the host must not wait on what the click opens.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // SecondaryActivate matches neither line, so it is acknowledged and has no effect.
        if (name == "Activate" && self->callbacks_.activate) self->callbacks_.activate(x, y);
        if (name == "ContextMenu") self->popupMenu(x, y);
        return;
    }
    if (name == "Scroll") {
        // Scrolling does nothing, but the call still needs a reply or the host would wait for its
        // timeout. Each path through this function answers exactly once.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "No method %s", method);
}

GVariant* SniTray::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError** error, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string name = property;
    // Values are built anew for each read, and GDBus takes over the floating result. A changed
    // title is therefore visible at the next read without further bookkeeping.
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(kItemId);
    if (name == "Title") return g_variant_new_string(self->title_.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    // The icon is offered both by theme name and as pixels, so a host that cannot find the name in
    // its theme can still draw it.
    if (name == "IconName") return g_variant_new_string(kAppId);
    if (name == "IconPixmap") return iconPixmaps();
    if (name == "OverlayIconName" || name == "AttentionIconName") return g_variant_new_string("");
    if (name == "ToolTip") return self->toolTip();
    // False tells the host that a primary click should call Activate instead of opening the menu.
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    if (name == "XAyatanaLabel") return g_variant_new_string(self->title_.c_str());
    if (name == "XAyatanaLabelGuide") return g_variant_new_string("");
    if (name == "XAyatanaOrderingIndex") return g_variant_new_uint32(0);
    // A null result must come with an error set, as GDBus sends that error to the caller.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

}  // namespace brightfold::gtk
