/*
 * Copies each published name into the queue of every current subscriber, which waits on and drains
 * its own queue. The hub's lock is taken before a subscription's, and next takes only the latter,
 * so a waiting reader does not hold up publishing.
 */
#include "event_hub.hpp"

namespace brightfold::dev {

std::optional<std::vector<std::string>> EventHub::Subscription::next(
    std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, timeout, [this] { return closed_ || !pending_.empty(); });
    // Closing wins over names still pending, which are not delivered.
    if (closed_) return std::nullopt;
    std::vector<std::string> out(pending_.begin(), pending_.end());
    pending_.clear();
    return out;
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
    auto s = std::make_shared<Subscription>();
    std::lock_guard lock(mutex_);
    // Someone subscribing after close gets nullopt from next at once.
    if (closed_) s->closed_ = true;
    subs_.insert(s);
    return s;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& s) {
    std::lock_guard lock(mutex_);
    subs_.erase(s);
}

void EventHub::publish(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (const auto& s : subs_) {
        {
            std::lock_guard inner(s->mutex_);
            s->pending_.push_back(name);
        }
        s->wake_.notify_all();
    }
}

void EventHub::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& s : subs_) {
        {
            std::lock_guard inner(s->mutex_);
            s->closed_ = true;
        }
        s->wake_.notify_all();
    }
}

size_t EventHub::subscribers() const {
    std::lock_guard lock(mutex_);
    return subs_.size();
}

}  // namespace brightfold::dev
