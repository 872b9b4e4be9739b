// The update state of the application: one per process, shared by the
// dashboard header's button and the settings view's "Updates" row.
//
//   idle -> checking -> available | current | error
//   available -> installing -> (restart) | error
//   current | error -> checking
//
// A new check is refused only while checking or installing; an install needs
// an offer and is refused while installing. The network work runs on a
// worker thread; its result comes back on the main loop, which alone touches
// the state. Every change is announced with brightfold://update-changed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/ports/update.hpp"

namespace brightfold {

class Platform;

enum class UpdateStatus { idle, checking, available, current, installing, error };

const char* updateStatusName(UpdateStatus status);

inline constexpr const char* kUpdateChangedEvent = "brightfold://update-changed";

class UpdateState : public std::enable_shared_from_this<UpdateState> {
public:
    // `service` may be null (a build without the updater): checks then end
    // in the error status.
    static std::shared_ptr<UpdateState> create(Platform& platform, UpdateService* service);

    // Both never fail towards the caller; they return at once.
    void check();
    void install();

    UpdateStatus status() const { return status_; }
    const std::optional<std::string>& version() const { return version_; }
    // Why the last check or install failed (for the log and the tooltip).
    const std::string& lastError() const { return lastFailure_.message; }
    // The same failure with its kind and code.
    const Error& lastFailure() const { return lastFailure_; }

private:
    UpdateState(Platform& platform, UpdateService* service)
        : platform_(platform), service_(service) {}
    void set(UpdateStatus status);
    // Logs "brightfold: <what>: <error>" and enters the error status.
    void failWith(const char* what, const Error& error);

    Platform& platform_;
    UpdateService* service_;
    UpdateStatus status_ = UpdateStatus::idle;
    std::optional<std::string> version_;
    std::optional<UpdateOffer> offer_;  // the handle, kept after a failed install
    Error lastFailure_;
};

}  // namespace brightfold
