// Fan-out of host events to every open server-sent event stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brightfold::dev {

class EventHub {
public:
    class Subscription {
    public:
        // Waits up to `timeout` for events; empty on timeout; nullopt once
        // the hub is closed.
        std::optional<std::vector<std::string>> next(std::chrono::milliseconds timeout);

    private:
        friend class EventHub;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::string> pending_;
        bool closed_ = false;
    };

    std::shared_ptr<Subscription> subscribe();
    void unsubscribe(const std::shared_ptr<Subscription>& s);
    void publish(const std::string& name);
    void close();
    size_t subscribers() const;

private:
    mutable std::mutex mutex_;
    std::set<std::shared_ptr<Subscription>> subs_;
    bool closed_ = false;
};

}  // namespace brightfold::dev
