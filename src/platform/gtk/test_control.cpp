// The desktop tests' window into the running application.
#include "platform/gtk/test_control.hpp"

#include <gtk/gtk.h>

#include <cstring>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace brightfold::gtk {

namespace {

// GDBus checks incoming calls against this description before they reach onMethodCall. The format
// strings used there to unpack arguments and build replies must therefore keep the same types in
// the same order; change both together.
constexpr const char* kXml = R"XML(
<node>
  <interface name="io.brightfold.TestControl">
    <method name="WindowState">
      <arg name="window" type="s" direction="in"/>
      <arg name="visible" type="b" direction="out"/>
      <arg name="active" type="b" direction="out"/>
      <arg name="x" type="i" direction="out"/>
      <arg name="y" type="i" direction="out"/>
      <arg name="width" type="i" direction="out"/>
      <arg name="height" type="i" direction="out"/>
    </method>
    <method name="PageState">
      <arg name="window" type="s" direction="in"/>
      <arg name="loaded" type="b" direction="out"/>
      <arg name="uri" type="s" direction="out"/>
    </method>
    <method name="Eval">
      <arg name="window" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="json" type="s" direction="out"/>
    </method>
    <method name="WarpPointer">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Close">
      <arg name="window" type="s" direction="in"/>
    </method>
    <method name="HotkeyRegistered">
      <arg name="registered" type="b" direction="out"/>
    </method>
  </interface>
</node>)XML";

}  // namespace

// Takes its own reference to the connection and exports this object under kPath. The registration
// keeps the raw `this` as user data, so the object must stay at one address until the destructor
// unregisters it.
TestControl::TestControl(GDBusConnection* connection, GtkPlatform& platform, std::string busName)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), platform_(platform) {
    // Parsed on the first construction and kept for the life of the process, so interfaces[0]
    // stays valid for later instances too.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {onMethodCall, nullptr, nullptr, {nullptr}};
    objectId_ = g_dbus_connection_register_object(connection_, kPath, info->interfaces[0], &vtable,
                                                  this, nullptr, nullptr);
    // The name is requested after the object is registered, so a test that waits for the name also
    // finds the interface behind it.
    ownerId_ =
        g_bus_own_name_on_connection(connection_, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, nullptr, nullptr, nullptr);
}

// Gives up the name, then the object, and drops the connection last because both earlier steps
// belong to it. An id of 0 means there is nothing to undo.
TestControl::~TestControl() {
    if (ownerId_) g_bus_unown_name(ownerId_);
    if (objectId_) g_dbus_connection_unregister_object(connection_, objectId_);
    g_object_unref(connection_);
}

// Runs one call and answers its invocation exactly once on each path. Eval is the exception in
// timing: its answer comes later, from the script's callback.
void TestControl::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* params,
                               GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<TestControl*>(data);
    // The labels are matched exactly; another spelling gives nullopt, which the caller turns into
    // an error reply.
    auto windowArg = [&](const char* label) -> std::optional<WindowId> {
        if (std::strcmp(label, "main") == 0) return WindowId::main;
        if (std::strcmp(label, "popover") == 0) return WindowId::popover;
        return std::nullopt;
    };
    const std::string name = method;
    if (name == "WindowState" || name == "PageState" || name == "Eval" || name == "Close") {
        // Both strings are borrowed from params ("&s"), so they must not be freed here.
        const char* label = nullptr;
        const char* body = nullptr;
        if (name == "Eval") {
            g_variant_get(params, "(&s&s)", &label, &body);
        } else {
            g_variant_get(params, "(&s)", &label);
        }
        auto id = windowArg(label);
        // Refused before the platform is asked, so the code below works with a known window id.
        if (!id) {
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "unknown window %s", label);
            return;
        }
        GtkWindow* window = self->platform_.window(*id);
        // A script for the main page makes its view if the window was never
        // shown; the other calls only look.
        WebKitWebView* view =
            name == "Eval" ? self->platform_.ensureView(*id) : self->platform_.view(*id);
        if (name == "Close") {
            // As the window's close button would: a delete event.
            gtk_window_close(window);
            // The reply confirms the request, not its outcome: GTK delivers the delete event later
            // from the main loop. A test should poll WindowState to see the effect.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (name == "WindowState") {
            int x = 0, y = 0, w = 0, h = 0;
            gtk_window_get_position(window, &x, &y);
            gtk_window_get_size(window, &w, &h);
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(bbiiii)", gtk_widget_get_visible(GTK_WIDGET(window)),
                                          gtk_window_is_active(window), x, y, w, h));
        } else if (name == "PageState") {
            // The URI is null before a view exists or has loaded anything. It becomes an empty
            // string because a GVariant string cannot be null.
            const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(bs)", self->platform_.pageLoaded(*id), uri ? uri : ""));
        } else {
            // The body of an async function: `return await …` works.
            webkit_web_view_call_async_javascript_function(
                view, body, -1, nullptr, nullptr, nullptr, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer user) {
                    // The invocation travels through the call as user data, so the D-Bus caller
                    // stays waiting until the script, including any promise it returns, has
                    // settled.
                    auto* call = static_cast<GDBusMethodInvocation*>(user);
                    GError* error = nullptr;
                    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                        WEBKIT_WEB_VIEW(source), result, &error);
                    // No value means that the script threw, its promise was rejected or the call
                    // failed. The message goes through "%s" so that a percent sign in it is not
                    // read as a format.
                    if (!value) {
                        g_dbus_method_invocation_return_error(
                            call, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "%s",
                            error ? error->message : "script failed");
                        if (error) g_error_free(error);
                        return;
                    }
                    // Undefined has no JSON form, so it is reported as null. A script that returns
                    // 1 + 1 answers 2, the string hi answers "hi" with its quotes, and a script
                    // without a return answers null.
                    GCharPtr json(jsc_value_is_undefined(value) ? nullptr
                                                                : jsc_value_to_json(value, 0));
                    g_dbus_method_invocation_return_value(
                        call, g_variant_new("(s)", json ? json.get() : "null"));
                    // The finish call handed over this reference; the JSON text has already been
                    // made from it.
                    g_object_unref(value);
                },
                invocation);
        }
        return;
    }
    if (name == "WarpPointer") {
        gint32 x = 0, y = 0;
        g_variant_get(params, "(ii)", &x, &y);
        // The coordinates are those of the default screen, not relative to one of the
        // application's windows.
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), x, y);
        // Without the flush the warp could still sit in GDK's output buffer when the test receives
        // its reply.
        gdk_display_flush(display);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    if (name == "HotkeyRegistered") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(b)", self->platform_.hotkeyRegistered()));
        return;
    }
    // GDBus itself turns away methods that kXml does not list, so this catches one added there
    // without a branch here.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
}

}  // namespace brightfold::gtk
