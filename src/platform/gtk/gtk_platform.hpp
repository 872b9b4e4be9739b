// The Platform port on a real Linux desktop: GTK 3 windows holding WebKitGTK
// views, a StatusNotifierItem tray item, the global shortcut (keybinder on
// X11, the GlobalShortcuts portal on Wayland), and the freedesktop services (notifications, file
// manager, autostart, clipboard, default applications).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ports/platform.hpp"
#include "core/json.hpp"
#include "platform/gtk/portal_shortcut.hpp"
#include "platform/gtk/sni_tray.hpp"

namespace brightfold::gtk {

class FileWatch;

// What the platform reports upwards; main wires these to the Host.
struct PlatformEvents {
    std::function<void(const TrayRect&)> trayActivate;
    std::function<void(const std::string& id)> menuItem;
    std::function<void()> popoverFocusLost;
    std::function<void()> mainCloseRequested;
    std::function<void()> mainFocused;
    std::function<void(const std::string& cmd, const Json& args,
                       std::function<void(Result<Json>)> reply)>
        command;
    // A page finished loading its document ("main" or "popover").
    std::function<void(const std::string& page)> pageLoaded;
    // Whether a tray host shows the item: reported once the bus has been
    // asked at start, then on every change.
    std::function<void(bool shown)> trayHostChanged;
};

struct GtkPlatformOptions {
    bool automation = false;  // web views created for a WebDriver session
    // Binds the shortcut through the GlobalShortcuts portal even on X11 (the
    // desktop tests drive a fake portal this way).
    bool portalShortcut = false;
};

class GtkPlatform final : public Platform {
public:
    GtkPlatform(GtkApplication* app, GtkPlatformOptions options, PlatformEvents events);
    ~GtkPlatform() override;
    GtkPlatform(const GtkPlatform&) = delete;
    GtkPlatform& operator=(const GtkPlatform&) = delete;

    // Creates both windows hidden and starts loading the popover's page. The
    // main page's view is made when the main window is first shown, as a
    // related view of the popover's (one web process for both pages). Gives
    // the popover a transparent background where the screen can draw one,
    // else writes the one warning line and goes on.
    void createWindows();
    // Exports the tray item "$" with its menu on the session bus. An error
    // ends start-up.
    Status createTray(GDBusConnection* connection);

    GtkWindow* window(WindowId id) const;
    // The page's view; null for the main page before its window was shown.
    WebKitWebView* view(WindowId id) const;
    // The page's view, creating the main page's (hidden) if it is not there.
    WebKitWebView* ensureView(WindowId id);
    // While no tray host shows the item, closing the main window minimises
    // it instead of hiding it, so the app never ends up with nothing shown.
    void setTrayHostMissing(bool missing) { trayHostMissing_ = missing; }
    SniTray* tray() const { return tray_.get(); }
    int exitStatus() const { return exitStatus_; }
    bool pageLoaded(WindowId id) const;

    // Platform
    bool windowExists(WindowId) override;
    std::optional<bool> isVisible(WindowId) override;
    void show(WindowId) override;
    void hide(WindowId) override;
    void focus(WindowId) override;
    void moveTo(WindowId, double x, double y) override;
    void resize(WindowId, double width, double height) override;
    std::optional<double> outerWidth(WindowId) override;
    std::optional<double> scaleFactor(WindowId) override;
    void setActivationPolicy(ActivationPolicy) override;

    std::optional<std::vector<Monitor>> monitors() override;
    std::optional<Monitor> primaryMonitor() override;
    std::optional<Point> cursorPosition() override;

    bool trayExists() override;
    void setTrayTitle(const std::string& title) override;
    std::optional<TrayRect> trayRect() override;

    bool hotkeyRegistered() override;
    Status registerHotkey(std::function<void()> onPress) override;
    Status unregisterHotkey() override;

    std::optional<NotificationPermission> notificationPermission() override;
    std::optional<NotificationPermission> requestNotificationPermission() override;
    Status showNotification(const std::string& title, const std::string& body) override;

    std::optional<std::string> openFileDialog(const FileDialogOptions&) override;
    std::optional<std::string> saveFileDialog(const FileDialogOptions&) override;

    Status writeClipboardImage(const std::vector<std::uint8_t>& png) override;

    std::optional<bool> launchAtLoginEnabled() override;
    Status setLaunchAtLogin(bool enabled) override;

    Status openUrl(const std::string& url) override;
    Status revealFile(const std::string& path) override;

    Result<std::string> dataDirectory() override;
    void watchFile(const std::string& path, std::function<void()> onChange) override;

    void emitEvent(const std::string& name) override;
    void quit(int status) override;

    TimeMs now() override;
    double monotonicMs() override;

    void postToMain(std::function<void()> task) override;
    void every(double intervalMs, std::function<void()> task) override;

private:
    struct PageWindow {
        GtkWindow* window = nullptr;
        WebKitWebView* view = nullptr;
        bool loaded = false;
        std::vector<std::string> pendingScripts;
    };
    PageWindow& page(WindowId id) { return id == WindowId::main ? main_ : popover_; }
    const PageWindow& page(WindowId id) const { return id == WindowId::main ? main_ : popover_; }
    void createMainWindow();
    void createMainView();
    void createPopoverWindow();
    WebKitWebView* makeView(WindowId id, bool transparent);
    GtkWindow* dialogParent();
    GDBusConnection* sessionBus();

    GtkApplication* app_;
    GtkPlatformOptions options_;
    PlatformEvents events_;
    PageWindow main_;
    PageWindow popover_;
    std::unique_ptr<SniTray> tray_;
    std::vector<std::unique_ptr<FileWatch>> fileWatches_;
    std::function<void()> hotkeyHandler_;
    std::unique_ptr<PortalShortcut> portalShortcut_;
    bool hotkeyBound_ = false;
    bool trayHostMissing_ = false;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    int exitStatus_ = 0;
};

// The per-user data folder ($XDG_DATA_HOME/<application id>), not created;
// empty when the user's data folder is unknown.
std::string userDataFolder();

}  // namespace brightfold::gtk
