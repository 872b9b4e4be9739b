// The one port between Brightfold and the desktop it runs on. The GTK backend
// (src/platform/gtk) implements it for a real Linux desktop; the dev backend
// (src/platform/dev) records every call so that browsers and tests can drive
// the application. Everything above this port is platform-free.
//
// Conventions: queries that can fail return std::optional (nullopt = the query
// failed); window operations never report failures; operations whose failure
// the user must hear about return Status with the system's error text. All
// calls happen on the main loop thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

enum class WindowId { main, popover };

// A screen: position and size in physical pixels, scale = physical pixels per
// logical point.
struct Monitor {
    double x = 0, y = 0, width = 0, height = 0;
    double scale = 1.0;
};

// Physical-pixel or logical rectangle of the tray item, as the platform gives it.
struct TrayRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Point {
    double x = 0, y = 0;
};

enum class ActivationPolicy { accessory, regular };

enum class NotificationPermission { granted, denied, undetermined };

struct FileFilter {
    std::string name;                     // "CSV"
    std::vector<std::string> extensions;  // {"csv"}
};

struct FileDialogOptions {
    std::string title;
    std::string defaultName;  // save dialogs only
    std::vector<FileFilter> filters;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Windows. Sizes in physical pixels; moveTo takes logical points.
    virtual bool windowExists(WindowId) = 0;
    virtual std::optional<bool> isVisible(WindowId) = 0;
    virtual void show(WindowId) = 0;
    virtual void hide(WindowId) = 0;
    virtual void focus(WindowId) = 0;
    virtual void moveTo(WindowId, double x, double y) = 0;
    virtual std::optional<double> outerWidth(WindowId) = 0;
    virtual std::optional<double> scaleFactor(WindowId) = 0;
    virtual void setActivationPolicy(ActivationPolicy) = 0;
    // Sets the window's size in logical points (the popover fits its panel).
    // A backend that cannot resize leaves the window as it is.
    virtual void resize(WindowId, double /*width*/, double /*height*/) {}

    // Screens and pointer.
    virtual std::optional<std::vector<Monitor>> monitors() = 0;
    virtual std::optional<Monitor> primaryMonitor() = 0;
    virtual std::optional<Point> cursorPosition() = 0;  // physical pixels

    // Tray item.
    virtual bool trayExists() = 0;
    virtual void setTrayTitle(const std::string& title) = 0;
    virtual std::optional<TrayRect> trayRect() = 0;

    // Global shortcut "ctrl+alt+s". onPress is called on key-down only.
    virtual bool hotkeyRegistered() = 0;
    virtual Status registerHotkey(std::function<void()> onPress) = 0;
    virtual Status unregisterHotkey() = 0;

    // Notifications.
    virtual std::optional<NotificationPermission> notificationPermission() = 0;
    virtual std::optional<NotificationPermission> requestNotificationPermission() = 0;
    virtual Status showNotification(const std::string& title, const std::string& body) = 0;

    // File dialogs: the chosen path, or nullopt when the user cancelled.
    virtual std::optional<std::string> openFileDialog(const FileDialogOptions&) = 0;
    virtual std::optional<std::string> saveFileDialog(const FileDialogOptions&) = 0;

    // Clipboard: PNG bytes, kept available after the window closes.
    virtual Status writeClipboardImage(const std::vector<std::uint8_t>& png) = 0;

    // Launch at login (a per-user autostart entry with no arguments).
    virtual std::optional<bool> launchAtLoginEnabled() = 0;
    virtual Status setLaunchAtLogin(bool enabled) = 0;

    // Other programs.
    virtual Status openUrl(const std::string& url) = 0;
    virtual Status revealFile(const std::string& path) = 0;

    // The per-user data folder (created if needed); error text when unknown.
    virtual Result<std::string> dataDirectory() = 0;

    // Watches the file at `path` through its folder: `onChange` runs on the
    // main loop after the file was written and closed, replaced (renamed over
    // or onto), moved away or removed; once for a burst of changes. Other
    // files of the folder are not reported. A backend that cannot watch does
    // nothing; the call is made once per file.
    virtual void watchFile(const std::string& /*path*/, std::function<void()> /*onChange*/) {}

    // Events to both pages (no payload), e.g. "brightfold://data-changed".
    virtual void emitEvent(const std::string& name) = 0;

    // Process.
    virtual void quit(int status) = 0;

    // Clocks: wall time in ms since the epoch, and a monotonic time in ms.
    virtual TimeMs now() = 0;
    virtual double monotonicMs() = 0;

    // Main-loop scheduling. Callbacks run on the main loop thread.
    // postToMain may be called from any thread.
    virtual void postToMain(std::function<void()> task) = 0;
    virtual void every(double intervalMs, std::function<void()> task) = 0;
};

}  // namespace brightfold
