// The tray item as a StatusNotifierItem on the session bus, with its menu
// exported through libdbusmenu: the item registers with the
// org.kde.StatusNotifierWatcher (again whenever a watcher appears), shows its
// title as the item's label, title and tooltip, and reports clicks and menu
// selections to its owner.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ports/platform.hpp"
#include "core/result.hpp"

namespace brightfold::gtk {

struct TrayCallbacks {
    // Primary activation (a left click) at the given screen point.
    std::function<void(int x, int y)> activate;
    // A menu item by id ("open", "quit").
    std::function<void(const std::string& id)> menuItem;
    // Whether a tray host shows the item: first once the bus has answered at
    // start (a watcher with a host, or none), then on each change.
    std::function<void(bool shown)> hostChanged;
};

class SniTray {
public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    static constexpr const char* kItemId = "brightfold-tray";

    SniTray(GDBusConnection* connection, TrayCallbacks callbacks);
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    // Exports the item and its menu and starts watching for a watcher. An
    // error when the item cannot be exported.
    Status start(const std::string& initialTitle);

    void setTitle(const std::string& title);
    const std::string& title() const { return title_; }

    // The item's rectangle as last learnt from a click (physical pixels);
    // nullopt before the first click.
    std::optional<TrayRect> rect() const { return rect_; }
    void setRect(const TrayRect& rect) { rect_ = rect; }

    // True while a watcher has accepted the item.
    bool registered() const { return registered_; }
    // True while the item is registered and the watcher has a host that
    // draws it.
    bool shown() const { return shown_ == 1; }

private:
    static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                             const gchar* iface, const gchar* method, GVariant* params,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* iface, const gchar* property, GError** error,
                                   gpointer self);
    static void onWatcherAppeared(GDBusConnection*, const gchar* name, const gchar* owner,
                                  gpointer self);
    static void onWatcherVanished(GDBusConnection*, const gchar* name, gpointer self);

    void registerWithWatcher();
    void checkHost();
    void setShown(bool shown);
    void buildMenu();
    void popupMenu(int x, int y);
    void emit(const char* signal, GVariant* params = nullptr);
    GVariant* toolTip() const;

    GDBusConnection* connection_;
    TrayCallbacks callbacks_;
    std::string title_;
    std::string busName_;
    std::optional<TrayRect> rect_;
    guint objectId_ = 0;
    guint ownerId_ = 0;
    guint watchId_ = 0;
    guint hostSignalId_ = 0;
    bool registered_ = false;
    int shown_ = -1;  // not known yet
    GCancellable* cancellable_ = nullptr;
    void* menuServer_ = nullptr;  // DbusmenuServer*
    void* menuRoot_ = nullptr;    // DbusmenuMenuitem*
    void* popup_ = nullptr;       // GtkMenu* for ContextMenu requests
};

}  // namespace brightfold::gtk
