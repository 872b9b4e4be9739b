// The dev backend's Platform: it performs nothing on a desktop and records
// every call (tray title, windows, activation policy, notifications, the
// shortcut, clipboard, opened URLs, revealed files, dialogs) so that a browser
// or a test can see what the desktop would have done. Queries answer from
// settable state (screens, cursor, tray rectangle, file-dialog answers, a
// fixed clock). Every method runs on the dispatch loop.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ports/platform.hpp"
#include "core/json.hpp"
#include "dispatch_loop.hpp"
#include "event_hub.hpp"
#include "file_watch.hpp"

namespace brightfold::dev {

struct RecordedWindow {
    bool exists = true;
    bool visible = false;
    bool focused = false;
    std::optional<Point> position;  // logical, last moveTo
    double width = 0, height = 0;   // logical points
    double scale = 1.0;
};

class RecordingPlatform : public Platform {
public:
    RecordingPlatform(DispatchLoop& loop, EventHub& events, std::string dataDir);

    // Called (on the loop) when a window gains the focus; the host uses it
    // for "the main window came forward".
    std::function<void(WindowId)> onFocusGained;
    // Called instead of exiting when quit() is asked for.
    std::function<void(int)> onQuit;

    // --- Platform
    bool windowExists(WindowId) override;
    std::optional<bool> isVisible(WindowId) override;
    void show(WindowId) override;
    void hide(WindowId) override;
    void focus(WindowId) override;
    void moveTo(WindowId, double x, double y) override;
    std::optional<double> outerWidth(WindowId) override;
    std::optional<double> scaleFactor(WindowId) override;
    void setActivationPolicy(ActivationPolicy) override;
    void resize(WindowId, double width, double height) override;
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

    // --- Debug surface
    Json state() const;
    // The updater asked to start the installed version and end this one.
    void recordRestart() { ++restartRequests_; }
    // Applies the settable parts of a JSON object (see docs/dev-transport.md);
    // an error text for a malformed value, with nothing applied.
    Status configure(const Json& settings);
    void setClock(const Json& clock);  // {"now": ms|null, "monotonic": ms|null, "advance": ms}
    void queueDialogAnswer(std::optional<std::string> path);
    void clearRecordings();
    // Presses the registered shortcut; false when none is registered.
    bool pressHotkey();
    // Runs every repeating task now (the hourly duties), in order.
    size_t runTimers();

private:
    RecordedWindow& win(WindowId id) { return windows_[id]; }
    std::optional<std::string> answerDialog(const char* kind, const FileDialogOptions& options);

    DispatchLoop& loop_;
    EventHub& events_;
    std::string dataDir_;
    std::map<WindowId, RecordedWindow> windows_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    std::vector<std::string> policyLog_;
    std::vector<Monitor> monitors_{{0, 0, 1920, 1080, 1.0}};
    std::optional<size_t> primary_ = 0;
    bool monitorsFail_ = false;
    std::optional<Point> cursor_;
    bool trayExists_ = true;
    std::string trayTitle_ = "$";
    std::vector<std::string> trayTitleLog_;
    std::optional<TrayRect> trayRect_ = TrayRect{1780, 0, 40, 24};
    std::function<void()> hotkeyHandler_;
    int hotkeyRegistrations_ = 0;
    std::optional<std::string> hotkeyRefusal_;
    NotificationPermission permission_ = NotificationPermission::undetermined;
    NotificationPermission requestAnswer_ = NotificationPermission::granted;
    bool notificationsFail_ = false;
    int permissionRequests_ = 0;
    Json notifications_ = Json::array();
    std::deque<std::optional<std::string>> dialogAnswers_;
    Json dialogLog_ = Json::array();
    std::vector<std::uint8_t> clipboard_;
    int clipboardWrites_ = 0;
    bool launchAtLogin_ = false;
    std::vector<std::string> openedUrls_;
    std::vector<std::string> revealedFiles_;
    std::vector<std::string> eventLog_;
    std::optional<int> quitStatus_;
    int restartRequests_ = 0;
    std::optional<TimeMs> fixedNow_;
    std::optional<double> fixedMonotonic_;
    std::vector<std::function<void()>> timers_;
    std::vector<std::string> watchedFiles_;
    std::vector<std::unique_ptr<FileWatch>> fileWatches_;  // real inotify watches
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace brightfold::dev
