// The Stripe sync runner as the rest of the app sees it: the duties and the
// main window trigger it; the Stripe module implements it.
#pragma once

#include <functional>

#include "core/result.hpp"

namespace brightfold {

class StripeSyncRunner {
public:
    virtual ~StripeSyncRunner() = default;
    // Runs a sync unless the rules hold it back; `done` is called on the main
    // loop when the run ends or is skipped. Only a forced run that failed
    // reports an error, with Stripe's status as its code.
    virtual void syncStripe(bool force, std::function<void(Status)> done) = 0;
    virtual bool running() const = 0;
};

}  // namespace brightfold
