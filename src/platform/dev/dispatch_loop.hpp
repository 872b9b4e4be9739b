// The dev server's main loop: one thread that runs every command, event and
// timer of the application, one at a time, like the desktop's UI thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace brightfold::dev {

class DispatchLoop {
public:
    DispatchLoop();
    ~DispatchLoop();
    DispatchLoop(const DispatchLoop&) = delete;
    DispatchLoop& operator=(const DispatchLoop&) = delete;

    // Queues a task; callable from any thread.
    void post(std::function<void()> task);
    // Runs `task` every `intervalMs` of real time on the loop.
    void every(double intervalMs, std::function<void()> task);
    // Runs `task` on the loop and waits for it (inline when already there).
    template <class F>
    auto call(F task) -> decltype(task()) {
        if (onLoop()) return task();
        using R = decltype(task());
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        post([promise, task = std::move(task)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    task();
                    promise->set_value();
                } else {
                    promise->set_value(task());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future.get();
    }
    bool onLoop() const { return std::this_thread::get_id() == thread_.get_id(); }
    void stop();

private:
    struct Timer {
        std::chrono::steady_clock::duration interval;
        std::chrono::steady_clock::time_point next;
        std::function<void()> task;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<Timer> timers_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace brightfold::dev
