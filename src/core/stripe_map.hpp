// Stripe objects (API version 2024-06-20) turned into plain candidates that
// the merge applies to the document. Pure: the local dates come from the
// process time zone, nothing else is read.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace brightfold {

// Restricted-key prefixes as Stripe publishes them, and the secret-key prefix.
inline constexpr const char* kStripeLivePrefix = "rk_live_";
inline constexpr const char* kStripeTestPrefix = "rk_test_";
inline constexpr const char* kStripeSecretPrefix = "sk_";

struct SubscriptionCandidate {
    std::string stripeId;
    std::optional<std::string> customerId;
    std::string name;
    double amount = 0;    // per cadence period, major units
    std::string cadence;  // daily, weekly, monthly, quarterly, yearly
    std::string since;    // local date the income counts from
    std::optional<std::string> until;
    bool active = true;
    std::string periodStart;  // local date the current amount took effect
};

// An import (a one-off payment) or a void (a refunded or disputed charge whose
// earlier import must go).
struct ChargeCandidate {
    std::string stripeId;
    std::optional<std::string> customerId;
    double amount = 0;
    std::string date;
    std::string note;
    bool voided = false;
};

struct StripeSnapshot {
    std::vector<SubscriptionCandidate> subs;
    std::vector<ChargeCandidate> charges;
    std::vector<std::string> skipped;  // what was not imported, and why
};

// Round half up to cents.
double roundCents(double amount);

// How many of Stripe's API units make one unit of `currency` (any case):
// 1 for the zero-decimal currencies (JPY, KRW, ...), 1000 for the
// three-decimal ones (BHD, JOD, KWD, OMR, TND), 100 for every other, ISK,
// HUF and TWD included, which the API keeps in two decimals.
double stripeUnitsPer(std::string_view currency);

// The subscription as a candidate, or nullopt when it cannot be imported
// (a reason, where there is one worth telling, is appended to `notes`).
std::optional<SubscriptionCandidate> mapSubscription(const Json& sub,
                                                     const std::string& appCurrency,
                                                     std::vector<std::string>& notes);

// The charge as a candidate, or nullopt when it is not a one-off payment.
// `disputed` holds the charge ids with an open or lost dispute; without it the
// charge's own `disputed` flag counts.
std::optional<ChargeCandidate> mapCharge(const Json& charge, const std::string& appCurrency,
                                         std::vector<std::string>& notes,
                                         const std::set<std::string>* disputed);

// Local date (YYYY-MM-DD) of a Unix time in seconds.
std::string stripeLocalDate(double unixSeconds);

}  // namespace brightfold
