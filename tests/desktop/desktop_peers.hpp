// Peers of the desktop application on the tests' private session bus: a
// StatusNotifierWatcher, a notification daemon and a GlobalShortcuts portal,
// each just big enough for what the tests check; and the main-loop helpers.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/json.hpp"

namespace brightfold::desktop_test {

// Pumps the default main context until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    // The steady clock keeps the limit correct if the system time is changed. The condition is
    // tested before the deadline, so it is checked at least once, even with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Does not block when nothing is pending, so the deadline is still looked at; the short
        // sleep keeps the loop from spinning. Created on the main thread, the peers below get
        // their D-Bus calls through this context, so they answer only while a test pumps it.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void pumpFor(int ms) {
    // The condition never holds, so this runs for the whole time and the false result means
    // nothing.
    waitUntil([] { return false; }, ms);
}

// The value of a test-control Eval reply ("(s)", JSON text), which it
// releases; null without a reply. A bridge reply inside it is JSON text of
// its own and is read as the page's bridge reads it.
inline Json evalResult(GVariant* reply) {
    if (!reply) return nullptr;
    const char* json = nullptr;
    g_variant_get(reply, "(&s)", &json);
    // Parsed without exceptions: malformed text gives a discarded value instead of a throw. The
    // text is borrowed from the reply, so parsing has to come before the unref.
    Json value = Json::parse(json, nullptr, false);
    g_variant_unref(reply);
    // A page that returns the string {"ok":true} arrives as a JSON string and is unwrapped into
    // the object. Strings such as hello or 42 do not parse to an object and are returned as the
    // strings they are.
    if (value.is_string()) {
        Json parsed = Json::parse(value.get<std::string>(), nullptr, false);
        if (parsed.is_object()) return parsed;
    }
    return value;
}

// The watcher side of the StatusNotifierItem protocol, just enough for one
// item: it records who registered.
class Watcher {
public:
    // Borrows the connection, which must outlive the watcher. The object is exported before the
    // name is requested, so an item that reacts to the name can register at once.
    explicit Watcher(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = R"XML(
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>)XML";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {onCall, onGet, nullptr, {nullptr}};
        objectId_ = g_dbus_connection_register_object(
            bus_, "/StatusNotifierWatcher", info->interfaces[0], &vtable, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // tree can go now.
        g_dbus_node_info_unref(info);
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }
    // The registration points at this object, so it has to be gone before the members are.
    ~Watcher() {
        g_bus_unown_name(ownerId_);
        g_dbus_connection_unregister_object(bus_, objectId_);
    }

    // Drops the watcher's bus name and takes it again, as a restarting panel does.
    void restart() {
        // The object stays exported and the recorded fields are kept; only the name goes away. The
        // pumped pause gives the application time to notice the loss before the name returns. An
        // item that registers again then takes registrations from 1 to 2.
        g_bus_unown_name(ownerId_);
        pumpFor(200);
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }

    std::string service;  // as registered: the item's bus name
    std::string sender;   // the unique name that registered it
    // The item's XAyatanaLabel as read during its registration, not updated when the label changes
    // later.
    std::string labelAtRegistration;
    // Counts each registration call, repeats by the same item included.
    int registrations = 0;

private:
    // Handles both methods of the interface. Registering a host records nothing and just gets the
    // empty reply.
    static void onCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const char* service = nullptr;
            g_variant_get(params, "(&s)", &service);
            self->service = service;
            self->sender = sender;
            ++self->registrations;
            // Read the label the moment the item appears, as a tray host would
            // to draw it.
            GVariant* reply = g_dbus_connection_call_sync(
                bus, sender, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", "org.kde.StatusNotifierItem", "XAyatanaLabel"),
                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            // The read happens while the item's own registration call is still unanswered, so the
            // application must be able to serve properties while it waits. After an error or 2
            // seconds there is no reply; the label then keeps its earlier value, and the
            // registration still counts.
            if (reply) {
                GVariant* value = nullptr;
                // Unpacking the variant gives a new reference to the inner value, so both it and
                // the reply are released. The string is copied before that.
                g_variant_get(reply, "(v)", &value);
                self->labelAtRegistration = g_variant_get_string(value, nullptr);
                g_variant_unref(value);
                g_variant_unref(reply);
            }
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* property, GError**, gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        const std::string name = property;
        // Claims that a tray host is present, since an item may otherwise decide that nobody would
        // draw it.
        if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (name == "ProtocolVersion") return g_variant_new_int32(0);
        // The one property left is the list of items. The explicit length makes it an empty array
        // before the first registration and a single entry afterwards.
        const char* items[] = {self->service.c_str(), nullptr};
        return g_variant_new_strv(items, self->service.empty() ? 0 : 1);
    }

    GDBusConnection* bus_;
    guint objectId_ = 0;
    guint ownerId_ = 0;
};

// The fields follow the order of the test-control WindowState reply, "(bbiiii)". GVariant writes a
// boolean as a gboolean, which is an int, so unpack into gboolean variables first and not straight
// into these bools.
struct WindowState {
    bool visible = false;
    bool active = false;
    int x = 0, y = 0, width = 0, height = 0;
};

// A notification daemon: records the title and body of each Notify.
class NotificationDaemon {
public:
    // Set up like the watcher: a borrowed connection, the object exported first, then the
    // well-known name requested.
    explicit NotificationDaemon(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = R"XML(
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
</interface></node>)XML";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
        objectId_ =
            g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications",
                                              info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.Notifications",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }
    ~NotificationDaemon() {
        g_bus_unown_name(ownerId_);
        g_dbus_connection_unregister_object(bus_, objectId_);
    }
    // The registration holds the address of this object, and a copy would release the same ids a
    // second time.
    NotificationDaemon(const NotificationDaemon&) = delete;
    NotificationDaemon& operator=(const NotificationDaemon&) = delete;

    struct Shown {
        std::string title, body;
    };
    // In order of arrival and never trimmed here, because the ids handed out are taken from its
    // size.
    std::vector<Shown> shown;

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<NotificationDaemon*>(data);
        if (std::string(method) == "Notify") {
            const char* title = nullptr;
            const char* body = nullptr;
            // Title and body are the fourth and fifth arguments of Notify; the null places skip
            // the others. The two strings are borrowed from params and copied into the record
            // below.
            g_variant_get(params, "(&su&s&s&sasa{sv}i)", nullptr, nullptr, nullptr, &title, &body,
                          nullptr, nullptr, nullptr);
            self->shown.push_back({title, body});
            // The id is the count after adding, so the first notification gets 1 and none gets 0.
            // The id of a notification to be replaced is ignored: a replacement is recorded as one
            // more entry with a new id.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u)", static_cast<guint32>(self->shown.size())));
            return;
        }
        // GetCapabilities answers with an empty list, so no optional feature such as body markup
        // is promised.
        const char* none[] = {nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", none));
    }
    GDBusConnection* bus_;
    guint objectId_ = 0;
    guint ownerId_ = 0;
};

// The desktop portal's GlobalShortcuts interface: opens sessions, binds what
// it is asked to (as if the user confirmed), and sends Activated on demand.
class ShortcutPortal {
public:
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

    explicit ShortcutPortal(GDBusConnection* bus) : bus_(bus) {
        static const char* xml = R"XML(
<node>
<interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts">
    <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>)XML";
        // Kept as a member, unlike in the other peers, because each CreateSession takes the
        // Session interface from it later.
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {onCall, onGet, nullptr, {nullptr}};
        objectId_ = g_dbus_connection_register_object(bus_, kPath, info_->interfaces[0], &vtable,
                                                      this, nullptr, nullptr);
        ownerId_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.portal.Desktop",
                                                G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
    }
    ~ShortcutPortal() {
        g_bus_unown_name(ownerId_);
        g_dbus_connection_unregister_object(bus_, objectId_);
        // Session objects stay registered after Close, and their handlers point at this portal, so
        // they are all removed here.
        for (guint id : sessionObjects_) g_dbus_connection_unregister_object(bus_, id);
        g_dbus_node_info_unref(info_);
    }
    ShortcutPortal(const ShortcutPortal&) = delete;
    ShortcutPortal& operator=(const ShortcutPortal&) = delete;

    // A press of the shortcut `id` in the last session.
    void activate(const std::string& id) {
        // Broadcast to whoever listens, with a timestamp of 0 and no options. Call it only after a
        // CreateSession: an empty session is not a valid object path for the "o" in the signature.
        g_dbus_connection_emit_signal(
            bus_, nullptr, kPath, kInterface, "Activated",
            g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64{0},
                          g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
            nullptr);
    }

    std::string session;                                     // the last session's handle
    // Grows with each bind and is not cleared when a new session starts.
    std::vector<std::pair<std::string, std::string>> bound;  // id, preferred trigger
    // Close calls received, whichever session they were for.
    int closed = 0;

private:
    // Builds the request path the way the portal's clients predict it, so they can subscribe to
    // the Response before calling. Sender :1.42 with token abc gives
    // /org/freedesktop/portal/desktop/request/1_42/abc: the leading colon is skipped and dots
    // become underscores. Without a token the last part is t.
    static std::string requestPath(const char* sender, GVariant* options) {
        const char* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        std::string name = sender + 1;
        for (char& c : name) {
            if (c == '.') c = '_';
        }
        return std::string(kPath) + "/request/" + name + "/" + token;
    }
    // Sends the outcome to the caller alone. The response code 0 means success, so the portal acts
    // as a user who agrees to everything.
    void respond(const char* sender, const std::string& path, GVariant* results) {
        g_dbus_connection_emit_signal(bus_, sender, path.c_str(), "org.freedesktop.portal.Request",
                                      "Response", g_variant_new("(u@a{sv})", 0u, results), nullptr);
    }
    static void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar* iface,
                       const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                       gpointer data) {
        auto* self = static_cast<ShortcutPortal*>(data);
        const std::string name = method;
        // The portal object and the session objects share this handler, so the interface name is
        // tested first. Close is the one method a session has.
        if (std::string(iface) == "org.freedesktop.portal.Session") {
            ++self->closed;
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        if (name == "CreateSession") {
            GVariant* options = g_variant_get_child_value(params, 0);
            const char* token = "s";
            g_variant_lookup(options, "session_handle_token", "&s", &token);
            std::string who = sender + 1;
            for (char& c : who) {
                if (c == '.') c = '_';
            }
            // Replaces the previous handle, so activate() speaks for the newest session. Sender
            // :1.42 with token abc ends in /session/1_42/abc.
            self->session = std::string(kPath) + "/session/" + who + "/" + token;
            static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {nullptr}};
            // Exported before the handle is sent out, so the application can call Close as soon as
            // it knows it. The id is kept for the destructor.
            self->sessionObjects_.push_back(g_dbus_connection_register_object(
                self->bus_, self->session.c_str(), self->info_->interfaces[1], &vtable, self,
                nullptr, nullptr));
            // The token is read out of options, so the path has to be built before they are
            // released.
            const std::string path = requestPath(sender, options);
            g_variant_unref(options);
            // The method reply goes out before the Response signal, as with a real portal: the
            // caller learns the request path first and the result afterwards.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&results, "{sv}", "session_handle",
                                  g_variant_new_string(self->session.c_str()));
            self->respond(sender, path, g_variant_builder_end(&results));
            return;
        }
        if (name == "BindShortcuts") {
            // Arguments 0 and 2, the session handle and the parent window, are not looked at; a
            // bind is accepted for whatever session it names.
            GVariant* shortcuts = g_variant_get_child_value(params, 1);
            GVariant* options = g_variant_get_child_value(params, 3);
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(sa{sv})"));
            GVariantIter iter;
            g_variant_iter_init(&iter, shortcuts);
            const char* id = nullptr;
            GVariant* props = nullptr;
            // Each turn hands over a new reference to props, released at the end of the loop body.
            // The id is borrowed from shortcuts, which must therefore live until the loop is done.
            while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &props)) {
                const char* trigger = "";
                // A failed lookup leaves the variable alone, so a shortcut without a preferred
                // trigger is recorded with an empty one.
                g_variant_lookup(props, "preferred_trigger", "&s", &trigger);
                self->bound.emplace_back(id, trigger);
                GVariantBuilder described;
                g_variant_builder_init(&described, G_VARIANT_TYPE("a{sv}"));
                // The description is the same fixed text whatever trigger was asked for, so a test
                // should check the request through bound.
                g_variant_builder_add(&described, "{sv}", "trigger_description",
                                      g_variant_new_string("Ctrl+Alt+S"));
                // Adding by builder pointer also ends the inner builder, so described needs no
                // clean-up of its own.
                g_variant_builder_add(&out, "(sa{sv})", id, &described);
                g_variant_unref(props);
            }
            const std::string path = requestPath(sender, options);
            g_variant_unref(shortcuts);
            g_variant_unref(options);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
            // Lists the shortcuts that were asked for, all of them granted, as the result the
            // application waits for.
            g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&out));
            self->respond(sender, path, g_variant_builder_end(&results));
            return;
        }
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no %s", method);
    }
    static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GError**, gpointer) {
        // The property name can be ignored because version is the only property the description
        // declares.
        return g_variant_new_uint32(1);
    }

    // Borrowed: the connection must outlive the portal, whose destructor still uses it.
    GDBusConnection* bus_;
    GDBusNodeInfo* info_ = nullptr;
    guint objectId_ = 0;
    guint ownerId_ = 0;
    // One registration id for each CreateSession call, in order.
    std::vector<guint> sessionObjects_;
};

}  // namespace brightfold::desktop_test
