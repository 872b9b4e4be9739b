// GlobalShortcuts over the desktop portal: CreateSession, BindShortcuts, then
// the Activated signal for each press.
#include "platform/gtk/portal_shortcut.hpp"

#include <unistd.h>

#include <atomic>
#include <utility>

namespace brightfold::gtk {

namespace {

// Registers one keyboard shortcut through a chain of D-Bus calls, each answered later by a signal
// instead of by its method reply. start() listens for presses and asks for a session,
// onSessionCreated() stores the session's handle and asks for the binding, and onBound() checks
// the outcome. request() carries both steps and keeps a single Response subscription in
// responseId_, so only one request can be outstanding. Callbacks hold a plain pointer to the
// object, which is why the destructor cancels and unsubscribes before anything else goes.
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
// Covers only the portal's immediate reply to a method call. The user's answer arrives as a signal
// and has no time limit here.
constexpr int kCallTimeoutMs = 10000;

// A token unique within this process, as the portal's handle tokens must be.
std::string newToken(const char* prefix) {
    // The counter is shared by all prefixes. In process 4321 the first start() makes
    // brightfold_session_4321_1 and brightfold_create_4321_2, and the later binding gets
    // brightfold_bind_4321_3.
    static std::atomic<int> counter{0};
    return std::string("brightfold_") + prefix + "_" + std::to_string(getpid()) + "_" +
           std::to_string(++counter);
}

// The object path the portal gives the Request of a call made with `token`:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER being our
// unique name without the ':' and with '.' as '_'.
std::string requestPath(GDBusConnection* bus, const std::string& token) {
    // With the unique name ":1.42" and the token brightfold_create_4321_2 the path ends in
    // /request/1_42/brightfold_create_4321_2. It must be computable before the call, because
    // request() subscribes to it first.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace

Status PortalShortcut::available(GDBusConnection* bus) {
    if (!bus) return fail("there is no session bus");
    GError* error = nullptr;
    // Reading the version property is the probe: any answer proves that the interface exists, and
    // the number itself is not looked at. The call is synchronous and can block the caller for up
    // to five seconds.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &error);
    if (!reply) {
        std::string why = std::string("the desktop offers no global shortcuts portal (") +
                          (error ? error->message : "no answer") + ")";
        if (error) g_error_free(error);
        return fail(why);
    }
    g_variant_unref(reply);
    return Status::success();
}

PortalShortcut::PortalShortcut(GDBusConnection* bus, std::function<void()> pressed,
                               std::function<void(const std::string&)> failed)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      pressed_(std::move(pressed)),
      failed_(std::move(failed)),
      cancellable_(g_cancellable_new()) {}

PortalShortcut::~PortalShortcut() {
    // Cancelling comes first. The completion callback of a call still in flight runs after this
    // object is gone, and the cancelled error is what tells it to leave its pointer alone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (responseId_) g_dbus_connection_signal_unsubscribe(bus_, responseId_);
    if (activatedId_) g_dbus_connection_signal_unsubscribe(bus_, activatedId_);
    // Closing the session releases the shortcut for other applications.
    if (!sessionHandle_.empty()) {
        g_dbus_connection_call(bus_, kPortalName, sessionHandle_.c_str(),
                               "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    g_object_unref(bus_);
}

void PortalShortcut::start() {
    // sessionHandle_ is still empty at this point and an object path never is, so no press can
    // match until onSessionCreated() has stored the handle.
    activatedId_ = g_dbus_connection_signal_subscribe(
        bus_, kPortalName, kInterface, "Activated", kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* params, gpointer data) {
            auto* self = static_cast<PortalShortcut*>(data);
            // g_variant_get needs a value of exactly the type its format names, so a signal of
            // another shape is dropped before it is unpacked.
            if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(osta{sv})"))) return;
            const char* session = nullptr;
            const char* id = nullptr;
            g_variant_get(params, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
            if (self->sessionHandle_ == session && std::string(id) == kShortcutId &&
                self->pressed_) {
                self->pressed_();
            }
        },
        this, nullptr);

    const std::string sessionToken = newToken("session");
    const std::string token = newToken("create");
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(sessionToken.c_str()));
    // The format takes over the builder's contents, so the options need no separate end or clear.
    // The token passed on must be the same one as in handle_token, or request() would listen on
    // the wrong path.
    request("CreateSession", g_variant_new("(a{sv})", &options), token, onSessionCreated);
}

void PortalShortcut::request(const char* method, GVariant* params, const std::string& token,
                             void (*then)(PortalShortcut*, guint32, GVariant*)) {
    // Subscribed before the call, so that a quick Response is not missed.
    struct Pending {
        PortalShortcut* self;
        void (*then)(PortalShortcut*, guint32, GVariant*);
    };
    // Drops the subscription of an earlier request that has not been answered, since responseId_
    // can hold only one id.
    if (responseId_) g_dbus_connection_signal_unsubscribe(bus_, responseId_);
    const std::string path = requestPath(bus_, token);
    responseId_ = g_dbus_connection_signal_subscribe(
        bus_, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
            GVariant* params, gpointer data) {
            // Both fields are copied out because the unsubscribe below releases `pending`, while
            // the continuation still has to be called after it.
            auto* pending = static_cast<Pending*>(data);
            PortalShortcut* self = pending->self;
            auto then = pending->then;
            if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) {
                self->report("the portal answered with an unexpected reply");
                return;
            }
            guint32 response = 2;
            GVariant* results = nullptr;
            g_variant_get(params, "(u@a{sv})", &response, &results);
            // One response per request: drop the subscription (and `pending`).
            g_dbus_connection_signal_unsubscribe(self->bus_, self->responseId_);
            // Cleared before the continuation runs: onSessionCreated() calls request() again,
            // which stores a new id here. Clearing afterwards would lose that id, and the
            // destructor could not unsubscribe it.
            self->responseId_ = 0;
            then(self, response, results);
            g_variant_unref(results);
        },
        new Pending{this, then}, +[](gpointer data) { delete static_cast<Pending*>(data); });

    g_dbus_connection_call(
        bus_, kPortalName, kPortalPath, kInterface, method, params, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A successful reply only says that the request was accepted, so it is discarded. The
            // outcome comes through the Response subscription.
            if (reply) {
                g_variant_unref(reply);
                return;
            }
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            if (!cancelled) {
                static_cast<PortalShortcut*>(data)->report(
                    std::string("the portal refused the request: ") + error->message);
            }
            g_error_free(error);  // cancelled: `data` may be gone
        },
        this);
}

void PortalShortcut::onSessionCreated(PortalShortcut* self, guint32 response, GVariant* results) {
    const char* handle = nullptr;
    // The handle is accepted as a string or as an object path. Both lookups borrow the text from
    // `results`, which request() releases after this function returns, hence the copy into
    // sessionHandle_.
    if (response != 0 || (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
                          !g_variant_lookup(results, "session_handle", "&o", &handle))) {
        self->report("the portal did not open a shortcut session");
        return;
    }
    self->sessionHandle_ = handle;

    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "description",
                          g_variant_new_string("Show or hide Brightfold"));
    g_variant_builder_add(&props, "{sv}", "preferred_trigger", g_variant_new_string(kTrigger));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &props);
    const std::string token = newToken("bind");
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    self->request(
        "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", self->sessionHandle_.c_str(), &shortcuts, "", &options),
        token, onBound);
}

void PortalShortcut::onBound(PortalShortcut* self, guint32 response, GVariant* results) {
    // Code 1 is the user's refusal and gets its own message. Other nonzero codes leave `bound`
    // null and end in the general failure below.
    if (response == 1) {
        self->report("the shortcut was declined in the desktop's confirmation");
        return;
    }
    GVariant* bound =
        response == 0 ? g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))
                      : nullptr;
    bool found = false;
    if (bound) {
        GVariantIter iter;
        g_variant_iter_init(&iter, bound);
        const char* id = nullptr;
        // A success code alone is not enough: the shortcut counts as bound only if its id is in
        // the returned list. An empty or missing list is therefore a failure.
        while (g_variant_iter_next(&iter, "(&sa{sv})", &id, nullptr)) {
            if (std::string(id) == kShortcutId) found = true;
        }
        g_variant_unref(bound);
    }
    if (!found) {
        self->report("the portal did not bind the shortcut");
        return;
    }
    self->bound_ = true;
}

void PortalShortcut::report(const std::string& reason) {
    if (failedOnce_) return;
    // Set before the callback, so a report made from inside it is ignored too. Only the first
    // reason reaches the owner.
    failedOnce_ = true;
    if (failed_) failed_(reason);
}

}  // namespace brightfold::gtk
