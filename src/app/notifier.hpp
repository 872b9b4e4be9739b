// notifyUser: the one way the app shows a system notification. Permission is
// asked for once and cached; a refusal silences notifications until the
// process restarts, and any failure resets the cache so the next call asks
// again. Never fails towards the caller.
#pragma once

#include <string>

namespace brightfold {

class Platform;

class Notifier {
public:
    enum class Permission { unknown, granted, refused };

    explicit Notifier(Platform& platform) : platform_(platform) {}
    virtual ~Notifier() = default;

    virtual void notifyUser(const std::string& title, const std::string& body);

    Permission permission() const { return permission_; }

private:
    Platform& platform_;
    Permission permission_ = Permission::unknown;
};

}  // namespace brightfold
