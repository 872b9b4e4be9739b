// A scriptable Platform for the tests of every layer: every query answers
// from a public field (nullopt = the query fails) and every action is
// recorded. Tasks posted to the main loop run at once, or, on a platform
// made with MainLoop::queued, wait (posted from any thread) until the test
// runs them with runOne or runUntil.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/ports/platform.hpp"

namespace brightfold::testing {

// Holds both the answers a test can set and the record of what was done to the window. By default
// a window exists but is hidden and unfocused.
struct FakeWindow {
    bool exists = true;
    std::optional<bool> visible = false;  // nullopt: the visibility query fails
    bool focused = false;
    std::optional<double> outerWidth = 336;
    std::optional<double> scale = 1.0;
    std::optional<Point> position;  // last moveTo
    int showCount = 0, hideCount = 0, focusCount = 0;
};

struct Notification {
    std::string title, body;
};

// immediate runs a task inside postToMain on the calling thread, before the call returns. Code
// that posts from a worker thread needs queued if its task must run on the test's thread.
enum class MainLoop { immediate, queued };

// The mutex guards the task queue and nothing else. The public fields have no lock, so they belong
// to the thread that runs the test and its main loop.
class FakePlatform : public Platform {
public:
    explicit FakePlatform(MainLoop loop = MainLoop::immediate) : loop_(loop) {}

    std::map<WindowId, FakeWindow> windows{{WindowId::main, {}}, {WindowId::popover, {}}};
    std::vector<ActivationPolicy> policies;
    std::optional<std::vector<Monitor>> screens = std::vector<Monitor>{{0, 0, 1920, 1080, 1.0}};
    std::optional<Monitor> primary = Monitor{0, 0, 1920, 1080, 1.0};
    std::optional<Point> cursor;
    bool tray = true;
    std::optional<TrayRect> tray_rect;
    std::vector<std::string> trayTitles;
    // Doubles as the registration state: a non-empty handler means registered. A test can call it
    // to play a key press.
    std::function<void()> hotkeyHandler;
    int hotkeyRegistrations = 0;
    std::optional<std::string> hotkeyRefusal;
    std::optional<NotificationPermission> permission = NotificationPermission::granted;
    // What a permission request answers. It is kept apart from permission so that a test can start
    // with one state and let the request change it.
    std::optional<NotificationPermission> requestAnswer = NotificationPermission::granted;
    int permissionQueries = 0, permissionRequests = 0;
    bool notificationFails = false;
    std::vector<Notification> notifications;
    std::vector<std::string> revealed, openedUrls, events;
    std::optional<std::string> revealError;
    Result<std::string> dataDir = std::string("/nonexistent");
    std::vector<int> quits;
    // Neither clock moves by itself; time passes only when a test assigns a new value to wall or
    // mono.
    TimeMs wall = 1'750'000'000'000.0;  // 2025-06-15
    double mono = 1'000'000;
    // Timers and file watches are only stored, with their interval or path. No code here fires
    // them, so a test calls the stored function itself.
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<std::pair<std::string, std::function<void()>>> watches;

    // The lookup by [] adds a default FakeWindow for an id that isn't in the map, so an id a test
    // has erased comes back as an existing window.
    bool windowExists(WindowId w) override { return windows[w].exists; }
    std::optional<bool> isVisible(WindowId w) override { return windows[w].visible; }
    void show(WindowId w) override {
        windows[w].visible = true;
        windows[w].showCount++;
    }
    // Hiding also takes the focus away, whereas show leaves focused as it is; a window gains focus
    // only through focus or by the test.
    void hide(WindowId w) override {
        windows[w].visible = false;
        windows[w].focused = false;
        windows[w].hideCount++;
    }
    void focus(WindowId w) override {
        // Goes over all windows so that focusing one removes the focus from the others. Visibility
        // is not touched, so a hidden window can be focused here.
        for (auto& [id, win] : windows) win.focused = id == w;
        windows[w].focusCount++;
    }
    void moveTo(WindowId w, double x, double y) override { windows[w].position = Point{x, y}; }
    std::optional<double> outerWidth(WindowId w) override { return windows[w].outerWidth; }
    std::optional<double> scaleFactor(WindowId w) override { return windows[w].scale; }
    void setActivationPolicy(ActivationPolicy p) override { policies.push_back(p); }

    std::optional<std::vector<Monitor>> monitors() override { return screens; }
    std::optional<Monitor> primaryMonitor() override { return primary; }
    std::optional<Point> cursorPosition() override { return cursor; }

    bool trayExists() override { return tray; }
    void setTrayTitle(const std::string& title) override { trayTitles.push_back(title); }
    std::optional<TrayRect> trayRect() override { return tray_rect; }

    bool hotkeyRegistered() override { return static_cast<bool>(hotkeyHandler); }
    // A refusal leaves an earlier handler in place and isn't counted. A second successful call
    // replaces the handler without an unregister and raises the count to 2.
    Status registerHotkey(std::function<void()> onPress) override {
        if (hotkeyRefusal) return fail(*hotkeyRefusal);
        hotkeyHandler = std::move(onPress);
        hotkeyRegistrations++;
        return {};
    }
    Status unregisterHotkey() override {
        if (!hotkeyHandler) return fail("shortcut ctrl+alt+s is not registered");
        hotkeyHandler = nullptr;
        return {};
    }

    std::optional<NotificationPermission> notificationPermission() override {
        permissionQueries++;
        return permission;
    }
    std::optional<NotificationPermission> requestNotificationPermission() override {
        permissionRequests++;
        // The answer becomes the new state, so a later notificationPermission agrees with it. A
        // failed request (nullopt) is counted but leaves the state as it was.
        if (requestAnswer) permission = requestAnswer;
        return requestAnswer;
    }
    Status showNotification(const std::string& title, const std::string& body) override {
        // A failed notification is not recorded, so the list holds only those that were shown.
        // revealFile treats its failures the same way.
        if (notificationFails) return fail("notification service unavailable");
        notifications.push_back({title, body});
        return {};
    }

    std::optional<std::string> openFileDialog(const FileDialogOptions&) override {
        return std::nullopt;
    }
    std::optional<std::string> saveFileDialog(const FileDialogOptions&) override {
        return std::nullopt;
    }
    Status writeClipboardImage(const std::vector<std::uint8_t>&) override { return {}; }
    std::optional<bool> launchAtLoginEnabled() override { return false; }
    Status setLaunchAtLogin(bool) override { return {}; }
    Status openUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return {};
    }
    Status revealFile(const std::string& path) override {
        if (revealError) return fail(*revealError);
        revealed.push_back(path);
        return {};
    }
    Result<std::string> dataDirectory() override { return dataDir; }
    void emitEvent(const std::string& name) override { events.push_back(name); }
    void quit(int status) override { quits.push_back(status); }
    TimeMs now() override { return wall; }
    double monotonicMs() override { return mono; }
    void postToMain(std::function<void()> task) override {
        if (loop_ == MainLoop::immediate) return task();
        {
            // The inner block ends the lock before notify_all, so a woken thread doesn't have to
            // wait for the mutex again.
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        ready_.notify_all();
    }
    void every(double intervalMs, std::function<void()> task) override {
        timers.emplace_back(intervalMs, std::move(task));
    }
    void watchFile(const std::string& path, std::function<void()> onChange) override {
        watches.emplace_back(path, std::move(onChange));
    }

    // Runs the next posted task, waiting for it as long as needed.
    void runOne() {
        std::unique_lock lock(mutex_);
        // The condition is tested before the first wait, so a task posted earlier is not missed,
        // and a spurious wake-up just waits on. There is no time limit: without a task this blocks
        // forever.
        ready_.wait(lock, [this] { return !queue_.empty(); });
        runFront(lock);
    }
    // Runs posted tasks until `done` holds; false after `timeout`.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        // One deadline for the whole call, not for each task. It matters only while the queue is
        // empty: a running task isn't interrupted, and tasks already queued still run.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Tested before the first task and after each one, on the calling thread and without the
        // lock. If it holds at the start, nothing runs; tasks left over stay queued for the next
        // call.
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_until(lock, deadline, [this] { return !queue_.empty(); }))
                return false;
            runFront(lock);
        }
        return true;
    }

private:
    // Needs the lock held and a non-empty queue, and returns with the lock released, which is why
    // runUntil takes a new one in each round.
    void runFront(std::unique_lock<std::mutex>& lock) {
        auto task = std::move(queue_.front());
        queue_.pop_front();
        // The mutex isn't recursive, so a task that posts another task would deadlock if it ran
        // under the lock. The task has already left the queue, so a nested run can't pick it up
        // twice.
        lock.unlock();
        task();
    }

    MainLoop loop_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace brightfold::testing
