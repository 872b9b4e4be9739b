/*
 * Moves the update state through check and install, with the blocking service calls on detached
 * threads. Each worker posts its result to the main loop, where the state is changed and the event
 * sent, so the members need no lock. Workers hold the state only weakly, and a result that arrives
 * after its end is dropped. A successful check stores the offer that install later needs.
 */
#include "app/update/update_state.hpp"

#include <cstdio>
#include <thread>

#include "app/ports/platform.hpp"

namespace brightfold {

const char* updateStatusName(UpdateStatus status) {
    switch (status) {
        case UpdateStatus::idle:
            return "idle";
        case UpdateStatus::checking:
            return "checking";
        case UpdateStatus::available:
            return "available";
        case UpdateStatus::current:
            return "current";
        case UpdateStatus::installing:
            return "installing";
        case UpdateStatus::error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "idle";
}

std::shared_ptr<UpdateState> UpdateState::create(Platform& platform, UpdateService* service) {
    // The constructor is private, which rules out make_shared. The shared_ptr owner is what makes
    // weak_from_this work in check and install.
    return std::shared_ptr<UpdateState>(new UpdateState(platform, service));
}

void UpdateState::set(UpdateStatus status) {
    status_ = status;
    platform_.emitEvent(kUpdateChangedEvent);
}

void UpdateState::failWith(const char* what, const Error& error) {
    // Stored before set, because set announces the change and a listener may read the error at
    // once.
    lastFailure_ = error;
    std::fprintf(stderr, "brightfold: %s: %s\n", what, error.message.c_str());
    set(UpdateStatus::error);
}

void UpdateState::check() {
    if (status_ == UpdateStatus::checking || status_ == UpdateStatus::installing) return;
    set(UpdateStatus::checking);
    if (!service_) {
        failWith("update check failed", fail(ErrorKind::unavailable, "this build has no updater"));
        return;
    }
    std::weak_ptr<UpdateState> weak = weak_from_this();
    // The worker uses these raw pointers without touching the state, so platform and service must
    // outlive the detached thread.
    Platform* platform = &platform_;
    UpdateService* service = service_;
    std::thread([weak, platform, service] {
        auto result = service->check();
        platform->postToMain([weak, result = std::move(result)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (!result) {
                self->failWith("update check failed", result.failure());
            } else if (result.value()) {
                // Offer, version and cleared failure are all in place before the status is
                // announced. A failed check, by contrast, leaves an earlier offer and version
                // standing.
                self->offer_ = *result.value();
                self->version_ = self->offer_->version;
                self->lastFailure_ = {};
                self->set(UpdateStatus::available);
            } else {
                // No update was found, so an older offer is dropped and install does nothing until
                // a check finds one again.
                self->offer_.reset();
                self->version_.reset();
                self->lastFailure_ = {};
                self->set(UpdateStatus::current);
            }
        });
    }).detach();
}

void UpdateState::install() {
    // A check in flight is let finish first, so one piece of network work
    // runs at a time.
    if (!offer_ || !service_ || status_ == UpdateStatus::installing ||
        status_ == UpdateStatus::checking)
        return;
    set(UpdateStatus::installing);
    std::weak_ptr<UpdateState> weak = weak_from_this();
    Platform* platform = &platform_;
    UpdateService* service = service_;
    // The worker gets its own copy, since offer_ belongs to the main loop.
    UpdateOffer offer = *offer_;
    std::thread([weak, platform, service, offer] {
        Status installed = service->install(offer);
        platform->postToMain([weak, installed]() {
            auto self = weak.lock();
            if (!self) return;
            if (!installed) {
                self->failWith("update install failed", installed.failure());
                return;
            }
            // After a successful install the status stays installing while the restart is
            // requested; only a failed restart changes it, to error.
            if (Status restarted = self->service_->restart(); !restarted)
                self->failWith("restart into the new version failed", restarted.failure());
        });
    }).detach();
}

}  // namespace brightfold
