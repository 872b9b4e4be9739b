// The update state: its transitions and guards over a scripted updater, and
// the texts of the header button and the settings row in every status.
#include "app/update/update_state.hpp"

#include <gtest/gtest.h>

#include <future>

#include "app/update/update_view.hpp"
#include "support/fake_platform.hpp"

namespace brightfold {
namespace {

// Answers each call with a preset result and records that the call happened. An answer stays in
// force until a test replaces it, so a later check() repeats the last offer.
class ScriptedUpdater : public UpdateService {
public:
    Result<std::optional<UpdateOffer>> check() override {
        ++checks;
        return checkAnswer;
    }
    Status install(const UpdateOffer& offer) override {
        // The version is recorded even when the answer is a failure, which lets a test tell a
        // failed install from one that was never started.
        installed.push_back(offer.version);
        return installAnswer;
    }
    Status restart() override {
        ++restarts;
        return restartAnswer;
    }
    std::atomic<int> checks{0};
    // By default a check succeeds with no offer, which leads to the status current. That differs
    // from a failed check, which leads to error.
    Result<std::optional<UpdateOffer>> checkAnswer = std::optional<UpdateOffer>();
    // A default Status is a success, so install and restart work unless a test sets a failure.
    Status installAnswer;
    Status restartAnswer;
    std::vector<std::string> installed;
    int restarts = 0;
};

UpdateOffer offer(const std::string& v) { return {v, "notes", "2026-12-01"}; }

TEST(UpdateState, MovesThroughItsStatusesAndKeepsOneTaskAtATime) {
    // With the queued loop a result waits until runOne(), which makes the statuses checking and
    // installing observable in between.
    testing::FakePlatform platform{testing::MainLoop::queued};
    ScriptedUpdater service;
    auto state = UpdateState::create(platform, &service);
    EXPECT_EQ(state->status(), UpdateStatus::idle);

    // Nothing to install before an offer.
    state->install();
    EXPECT_EQ(state->status(), UpdateStatus::idle);

    service.checkAnswer = std::optional<UpdateOffer>(offer("1.2.0"));
    state->check();
    EXPECT_EQ(state->status(), UpdateStatus::checking);
    state->check();  // refused while checking
    state->install();
    EXPECT_EQ(state->status(), UpdateStatus::checking);
    platform.runOne();
    // One call in total: the second check() was refused and never reached the service.
    EXPECT_EQ(service.checks, 1);
    EXPECT_EQ(state->status(), UpdateStatus::available);
    EXPECT_EQ(state->version(), "1.2.0");

    // A failed install keeps the offer; the status is error.
    service.installAnswer = fail("signature does not verify");
    state->install();
    EXPECT_EQ(state->status(), UpdateStatus::installing);
    state->check();  // refused while installing
    state->install();
    platform.runOne();
    EXPECT_EQ(state->status(), UpdateStatus::error);
    EXPECT_EQ(state->lastError(), "signature does not verify");
    // A single entry shows that the second install(), made while the first was pending, was
    // refused.
    EXPECT_EQ(service.installed, std::vector<std::string>{"1.2.0"});
    // The restart depends on a successful install, so it must not have been tried.
    EXPECT_EQ(service.restarts, 0);
    EXPECT_EQ(state->version(), "1.2.0");

    // From error a new check runs; a good install restarts.
    state->check();
    platform.runOne();
    EXPECT_EQ(state->status(), UpdateStatus::available);
    service.installAnswer = {};
    state->install();
    platform.runOne();
    EXPECT_EQ(service.restarts, 1);
    // No separate status marks success: once the restart is accepted the state stays at
    // installing, which also keeps further checks and installs refused.
    EXPECT_EQ(state->status(), UpdateStatus::installing);

    // Every change was announced, and only the changes: checking, available,
    // installing, error, checking, available, installing.
    EXPECT_EQ(platform.events.size(), 7u);
    // The five refused calls, one in idle and two each while checking and installing, add nothing
    // to the list.
    for (const auto& e : platform.events) EXPECT_EQ(e, kUpdateChangedEvent);
}

TEST(UpdateState, FailuresAndNoUpdateEndAsTheirStatuses) {
    testing::FakePlatform platform{testing::MainLoop::queued};
    ScriptedUpdater service;
    auto state = UpdateState::create(platform, &service);
    state->check();
    platform.runOne();
    // The untouched default answer carries no offer, so the state ends as current and has no
    // version.
    EXPECT_EQ(state->status(), UpdateStatus::current);
    EXPECT_FALSE(state->version());

    // The log names what failed: the check, the install or the restart.
    const auto logOf = [&](void (UpdateState::*step)()) {
        ::testing::internal::CaptureStderr();
        ((*state).*step)();
        // The outcome arrives only when the queued result runs, so the capture must stay open
        // until after this call or the log line would be missed.
        platform.runOne();
        return ::testing::internal::GetCapturedStderr();
    };
    service.checkAnswer = fail("network down");
    EXPECT_EQ(logOf(&UpdateState::check), "brightfold: update check failed: network down\n");
    EXPECT_EQ(state->status(), UpdateStatus::error);

    service.checkAnswer = std::optional<UpdateOffer>(offer("1.2.0"));
    // An install needs an offer, and the failed check above left none, so a successful check has
    // to come first.
    state->check();
    platform.runOne();
    service.installAnswer = fail("disk full");
    EXPECT_EQ(logOf(&UpdateState::install), "brightfold: update install failed: disk full\n");
    service.installAnswer = {};
    service.restartAnswer = fail("cannot start");
    // No new check is needed: the failed install kept its offer, so install() starts again
    // straight from error and this time gets as far as the restart. Unlike a good restart, a
    // failed one ends in error.
    EXPECT_EQ(logOf(&UpdateState::install),
              "brightfold: restart into the new version failed: cannot start\n");
    EXPECT_EQ(state->status(), UpdateStatus::error);

    // Without an updater a check ends in error at once.
    auto none = UpdateState::create(platform, nullptr);
    // There is no runOne() here, because without a service nothing is queued and the status
    // changes inside the call.
    none->check();
    EXPECT_EQ(none->status(), UpdateStatus::error);
}

TEST(UpdateState, LateResultsAfterTheStateIsGoneAreDropped) {
    testing::FakePlatform platform{testing::MainLoop::queued};
    ScriptedUpdater service;
    auto state = UpdateState::create(platform, &service);
    state->check();
    // Releases the state while its check is still pending, so the queued result outlives the
    // object it was meant for.
    state.reset();
    platform.runOne();  // must not touch the freed state
    // The test passes by runOne() returning without a crash; a dropped result leaves nothing else
    // to compare.
    SUCCEED();
}

TEST(UpdateView, TextsOfEveryStatus) {
    // Each row gives the status and version passed in, then the expected texts and flags. The
    // header shows only for available and installing. The error row carries a version on purpose:
    // even with an offer kept, the view offers a new check rather than the install and hides the
    // header.
    struct Case {
        UpdateStatus status;
        std::optional<std::string> version;
        std::string rowStatus, button, action;
        bool buttonDisabled;
        bool header;
        std::string headerText;
        bool headerDisabled;
    } cases[] = {
        {UpdateStatus::idle,
         {},
         "Version 1.0.7",
         "Check for updates",
         "check",
         false,
         false,
         "",
         false},
        {UpdateStatus::checking,
         {},
         "Version 1.0.7",
         "Checking\xE2\x80\xA6",
         "check",
         true,
         false,
         "",
         false},
        {UpdateStatus::current,
         {},
         "Version 1.0.7 \xC2\xB7 up to date",
         "Check for updates",
         "check",
         false,
         false,
         "",
         false},
        {UpdateStatus::available, "1.2.0", "Version 1.0.7", "Update to v1.2.0", "install", false,
         true, "Update to v1.2.0", false},
        {UpdateStatus::installing, "1.2.0", "Version 1.0.7", "Installing\xE2\x80\xA6", "install",
         true, true, "Installing update\xE2\x80\xA6", true},
        {UpdateStatus::error, "1.2.0", "Couldn't check for updates", "Check for updates", "check",
         false, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(updateStatusName(c.status));
        // The error text is passed for every status, so the empty detail expected outside error
        // shows that the view itself filters it.
        UpdateView v = updateView(c.status, c.version, "1.0.7", "why");
        EXPECT_EQ(v.status, updateStatusName(c.status));
        EXPECT_EQ(v.row.title, "Updates");
        EXPECT_EQ(v.row.status, c.rowStatus);
        EXPECT_EQ(v.row.statusTone, c.status == UpdateStatus::error ? "error" : "muted");
        EXPECT_EQ(v.row.detail, c.status == UpdateStatus::error ? "why" : "");
        EXPECT_EQ(v.row.button, c.button);
        EXPECT_EQ(v.row.action, c.action);
        EXPECT_EQ(v.row.buttonDisabled, c.buttonDisabled);
        EXPECT_EQ(v.header.visible, c.header);
        EXPECT_EQ(v.header.text, c.headerText);
        EXPECT_EQ(v.header.disabled, c.headerDisabled);
    }
}

}  // namespace
}  // namespace brightfold
