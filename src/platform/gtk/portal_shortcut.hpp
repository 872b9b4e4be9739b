// The global shortcut through the desktop portal's GlobalShortcuts interface
// (org.freedesktop.portal.GlobalShortcuts), the way a Wayland session offers
// one: a session is created, the shortcut is bound in it (the desktop asks
// the user to confirm it once), and the portal reports each press.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "core/result.hpp"

namespace brightfold::gtk {

class PortalShortcut {
public:
    // The shortcut's id within the session and the trigger suggested to the
    // desktop (the portal's own notation, see the XDG shortcuts spec).
    static constexpr const char* kShortcutId = "toggle-popover";
    static constexpr const char* kTrigger = "CTRL+ALT+s";

    // Whether the session bus offers the portal's GlobalShortcuts interface.
    // The error says why not.
    static Status available(GDBusConnection* bus);

    // `pressed` runs on each activation; `failed` once if the session or the
    // binding is refused (the user declined, the portal failed).
    PortalShortcut(GDBusConnection* bus, std::function<void()> pressed,
                   std::function<void(const std::string& reason)> failed);
    ~PortalShortcut();
    PortalShortcut(const PortalShortcut&) = delete;
    PortalShortcut& operator=(const PortalShortcut&) = delete;

    // Starts the session and the binding (asynchronous).
    void start();
    // True once the portal has confirmed the binding.
    bool bound() const { return bound_; }

private:
    // Calls a portal method that answers through a Request object's Response
    // signal; `then` gets the response code and results.
    void request(const char* method, GVariant* params, const std::string& token,
                 void (*then)(PortalShortcut*, guint32 response, GVariant* results));
    static void onSessionCreated(PortalShortcut* self, guint32 response, GVariant* results);
    static void onBound(PortalShortcut* self, guint32 response, GVariant* results);
    void report(const std::string& reason);

    GDBusConnection* bus_;
    std::function<void()> pressed_;
    std::function<void(const std::string&)> failed_;
    std::string sessionHandle_;
    guint activatedId_ = 0;
    guint responseId_ = 0;
    GCancellable* cancellable_ = nullptr;
    bool bound_ = false;
    bool failedOnce_ = false;
};

}  // namespace brightfold::gtk
