// Factories of the Stripe adapters for the executables (desktop and dev).
#pragma once

#include <memory>
#include <string>

#include "app/ports/stripe.hpp"

namespace brightfold {

class Platform;

// Stripe's version-1 API base address (ends in "/v1/").
inline constexpr const char* kStripeApiBase = "https://api.stripe.com/v1/";

// The restricted key as one generic password in the Secret Service
// (service "Brightfold", account "stripe-restricted-key").
std::unique_ptr<KeyStore> makeSecretServiceKeyStore();

// The libcurl relay. `apiBase` is the version-1 base address (kStripeApiBase
// in production). It reads the key for every request: from `keys`, or from
// its own Secret Service store in the first form. `keys` must outlive it.
std::unique_ptr<StripeRelay> makeCurlStripeRelay(Platform& platform, std::string apiBase);
std::unique_ptr<StripeRelay> makeCurlStripeRelay(Platform& platform, KeyStore& keys,
                                                 std::string apiBase);

}  // namespace brightfold
