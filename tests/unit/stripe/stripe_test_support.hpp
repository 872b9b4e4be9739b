// Shared pieces of the Stripe tests: the fake platform with a main loop the
// test drives, a temporary data folder, and the fake Stripe server with its
// fixtures.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "app/ports/stripe.hpp"
#include "app/store/store.hpp"
#include "fake_stripe.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace brightfold::testing {

inline const std::string kTestKey = "rk_test_fakeKey0000000000001234";

// The Stripe tests' platform: the test runs its main loop, the clock starts
// at 2026-01-01T00:00:00Z and notifications are denied.
class StripeTestPlatform final : public FakePlatform {
public:
    StripeTestPlatform() : FakePlatform(MainLoop::queued) {
        wall = 1767225600000.0;
        permission = requestAnswer = NotificationPermission::denied;
    }
};

inline std::string fixturesDir(const std::string& set) {
    return std::string(BRIGHTFOLD_STRIPE_FIXTURES) + "/" + set;
}

}  // namespace brightfold::testing
