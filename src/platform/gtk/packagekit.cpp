/*
 * Installs a local package file through PackageKit on the system bus and blocks until the
 * transaction ends or a deadline passes. The installer creates a transaction, subscribes to its
 * signals, starts the install, then iterates a private main context. While it does, onSignal fills
 * a stack-held Outcome, which decides between success and an error text. Since signals are
 * dispatched by that same loop, Outcome needs no lock.
 */
#include "platform/gtk/packagekit.hpp"

#include <gio/gio.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace brightfold::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.PackageKit";
constexpr guint kExitSuccess = 1;  // PK_EXIT_ENUM_SUCCESS
constexpr int kCallTimeoutMs = 30000;
// In microseconds, to match g_get_monotonic_time: 15 * 60 * 1,000,000 = 900,000,000, or fifteen
// minutes.
constexpr gint64 kInstallTimeoutUs = 15 * 60 * G_USEC_PER_SEC;

struct Outcome {
    bool finished = false;
    guint exit = 0;
    std::string error;
};

void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
              GVariant* parameters, gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    // The type is checked first because g_variant_get requires a format that matches the value.
    if (g_strcmp0(signal, "ErrorCode") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint code = 0;
        const gchar* details = nullptr;
        // "&s" lends a pointer into the variant, so the text is copied into the outcome before the
        // handler returns.
        g_variant_get(parameters, "(u&s)", &code, &details);
        outcome->error = details ? details : "";
    } else if (g_strcmp0(signal, "Finished") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint runtime = 0;
        g_variant_get(parameters, "(uu)", &outcome->exit, &runtime);
        outcome->finished = true;
    }
}

std::string errorText(GError* error) {
    return error && error->message ? error->message : "unknown error";
}

}  // namespace

Status installWithPackageKit(const std::string& path) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers signals to the context that is thread-default when subscribing, so this push
    // must come before the subscription.
    g_main_context_push_thread_default(context);
    struct ContextGuard {
        GMainContext* context;
        ~ContextGuard() {
            g_main_context_pop_thread_default(context);
            g_main_context_unref(context);
        }
    } guard{context};

    GError* error = nullptr;
    GDBusConnection* raw = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!raw) {
        Status s = fail("The system's package installer cannot be reached: " + errorText(error));
        g_clear_error(&error);
        return s;
    }
    GObjectPtr<GDBusConnection> bus(raw);

    GVariant* created = g_dbus_connection_call_sync(
        bus.get(), kService, "/org/freedesktop/PackageKit", kService, "CreateTransaction", nullptr,
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!created) {
        Status s = fail("The system has no package installer (PackageKit): " + errorText(error));
        g_clear_error(&error);
        return s;
    }
    const gchar* transactionPath = nullptr;
    g_variant_get(created, "(&o)", &transactionPath);
    // "&o" also borrows, so the path is copied before the variant is released.
    const std::string transaction = transactionPath;
    g_variant_unref(created);

    Outcome outcome;
    // Subscribing before InstallFiles means an early Finished is not missed. The callback holds a
    // pointer to the local outcome, so each return path below unsubscribes first.
    guint subscription = g_dbus_connection_signal_subscribe(
        bus.get(), kService, "org.freedesktop.PackageKit.Transaction", nullptr, transaction.c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &onSignal, &outcome, nullptr);

    const gchar* files[] = {path.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), kService, transaction.c_str(), "org.freedesktop.PackageKit.Transaction",
        "InstallFiles", g_variant_new("(t^as)", static_cast<guint64>(0), files), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
        Status s = fail("The package installer refused the update: " + errorText(error));
        g_clear_error(&error);
        return s;
    }
    // A reply only means the call was accepted; the result comes with Finished.
    g_variant_unref(reply);

    // A tick wakes the loop so the deadline is seen even when nothing comes.
    GSource* tick = g_timeout_source_new(500);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    const gint64 deadline = g_get_monotonic_time() + kInstallTimeoutUs;
    while (!outcome.finished && g_get_monotonic_time() < deadline)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
    g_dbus_connection_signal_unsubscribe(bus.get(), subscription);

    if (!outcome.finished) return fail("The package installer did not finish.");
    // The exit code alone decides failure. ErrorCode text is only appended: with "no space" the
    // message ends "the update: no space", without text it ends "the update."
    if (outcome.exit != kExitSuccess)
        return fail("The package installer did not install the update" +
                    (outcome.error.empty() ? std::string(".") : ": " + outcome.error));
    return {};
}

}  // namespace brightfold::gtk
