// Stripe's failures as errors: the code is the HTTP status Stripe answered,
// or the one it would answer (401 when no key is stored), and 0 when no HTTP
// answer was obtained. Callers branch on the code; the message is for people.
#pragma once

#include <string>

#include "core/result.hpp"

namespace brightfold {

inline constexpr int kStripeKeyRejected = 401;
inline constexpr int kStripePermissionMissing = 403;

// The text a failed Stripe command replies to the pages with,
// "status|message", as the relay has always answered them.
std::string stripeReplyText(const Error& error);

}  // namespace brightfold
