/*
 * Runs posted tasks and repeating timers one at a time on a thread that starts with the object.
 * post and every add to shared lists under the mutex and wake the thread, while run picks one
 * item, releases the lock and executes it. Once stop is called, the running item finishes and
 * queued ones are dropped.
 */
#include "dispatch_loop.hpp"

namespace brightfold::dev {

DispatchLoop::DispatchLoop() : thread_([this] { run(); }) {}

DispatchLoop::~DispatchLoop() { stop(); }

void DispatchLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void DispatchLoop::every(double intervalMs, std::function<void()> task) {
    auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(intervalMs));
    {
        std::lock_guard lock(mutex_);
        // The first run comes one interval from now, not at once.
        timers_.push_back({interval, std::chrono::steady_clock::now() + interval, std::move(task)});
    }
    wake_.notify_one();
}

void DispatchLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // A task that calls stop cannot join its own thread; the loop ends after it returns.
    if (thread_.joinable() && !onLoop()) thread_.join();
}

void DispatchLoop::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto now = std::chrono::steady_clock::now();
        std::function<void()> task;
        // Posted tasks go before timers, even overdue ones.
        if (!queue_.empty()) {
            task = std::move(queue_.front());
            queue_.pop_front();
        } else {
            auto due = std::chrono::steady_clock::time_point::max();
            for (auto& t : timers_) {
                if (t.next <= now) {
                    // Counted from now, so missed ticks are not made up: a 1000 ms timer reached
                    // 2500 ms late runs once, then 1000 ms later.
                    t.next = now + t.interval;
                    task = t.task;
                    break;
                }
                due = std::min(due, t.next);
            }
            if (!task) {
                if (due == std::chrono::steady_clock::time_point::max())
                    wake_.wait(lock);
                else
                    wake_.wait_until(lock, due);
                continue;
            }
        }
        // Running unlocked lets a task call post or every without deadlock.
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A failing task must not take the loop (and every page) down.
        }
        lock.lock();
    }
}

}  // namespace brightfold::dev
