// Shared pieces of the Stripe tests: a platform whose main loop the test
// drives, an app context over a temporary data folder, and the fake Stripe
// server with its fixtures.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"
#include "app/ports/stripe.hpp"
#include "fake_stripe.hpp"

namespace brightfold::testing {

inline const std::string kTestKey = "rk_test_fakeKey0000000000001234";

// Everything a platform does is a no-op except the clock and the main-loop
// queue, which tests run explicitly.
class LoopPlatform final : public Platform {
public:
    bool windowExists(WindowId) override { return true; }
    std::optional<bool> isVisible(WindowId) override { return false; }
    void show(WindowId) override {}
    void hide(WindowId) override {}
    void focus(WindowId) override {}
    void moveTo(WindowId, double, double) override {}
    std::optional<double> outerWidth(WindowId) override { return 360; }
    std::optional<double> scaleFactor(WindowId) override { return 1; }
    void setActivationPolicy(ActivationPolicy) override {}
    std::optional<std::vector<Monitor>> monitors() override { return std::vector<Monitor>{}; }
    std::optional<Monitor> primaryMonitor() override { return Monitor{}; }
    std::optional<Point> cursorPosition() override { return Point{}; }
    bool trayExists() override { return true; }
    void setTrayTitle(const std::string& title) override { trayTitle = title; }
    std::optional<TrayRect> trayRect() override { return TrayRect{}; }
    bool hotkeyRegistered() override { return false; }
    Status registerHotkey(std::function<void()>) override { return {}; }
    Status unregisterHotkey() override { return {}; }
    std::optional<NotificationPermission> notificationPermission() override { return NotificationPermission::denied; }
    std::optional<NotificationPermission> requestNotificationPermission() override {
        return NotificationPermission::denied;
    }
    Status showNotification(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> openFileDialog(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> saveFileDialog(const FileDialogOptions&) override { return std::nullopt; }
    Status writeClipboardImage(const std::vector<std::uint8_t>&) override { return {}; }
    std::optional<bool> launchAtLoginEnabled() override { return false; }
    Status setLaunchAtLogin(bool) override { return {}; }
    Status openUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return {};
    }
    Status revealFile(const std::string&) override { return {}; }
    Result<std::string> dataDirectory() override { return dataDir; }
    void emitEvent(const std::string& name) override { events.push_back(name); }
    void quit(int) override {}
    TimeMs now() override { return clock; }
    double monotonicMs() override { return clock; }
    void every(double, std::function<void()>) override {}

    void postToMain(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_all();
    }

    // Runs posted tasks until `done` holds; false after `timeout`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!cv_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return false;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
        return true;
    }

    TimeMs clock = 1767225600000.0;  // 2026-01-01T00:00:00Z
    std::string dataDir;
    std::string trayTitle;
    std::vector<std::string> openedUrls;
    std::vector<std::string> events;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("brightfold-stripe-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

inline std::string fixturesDir(const std::string& set) { return std::string(BRIGHTFOLD_STRIPE_FIXTURES) + "/" + set; }

}  // namespace brightfold::testing
