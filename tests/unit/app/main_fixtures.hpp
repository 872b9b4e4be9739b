// Small builders for the app tests. Times are built
// from local calendar days, so every case holds in any time zone.
#pragma once

#include <optional>
#include <string>

#include "core/dates.hpp"
#include "core/document.hpp"
#include "core/stripe_map.hpp"

namespace brightfold::test {

inline constexpr double kDayMs = 86'400'000;
inline constexpr double kHourMs = 3'600'000;

// Local noon of a day.
inline TimeMs noon(int y, int m, int d) { return localMidnight(y, m, d) + 12 * kHourMs; }

inline Income income(std::string id, std::string name, double amount,
                     std::string cadence = "monthly",
                     std::optional<std::string> since = "2024-01-01") {
    Income i;
    i.id = std::move(id);
    i.name = std::move(name);
    i.amount = amount;
    i.cadence = std::move(cadence);
    i.since = std::move(since);
    i.createdAt = "2024-01-01T09:00:00.000Z";
    return i;
}

inline Payment payment(std::string id, double amount, std::string date,
                       std::optional<std::string> incomeId = std::nullopt, std::string note = "") {
    Payment p;
    p.id = std::move(id);
    p.amount = amount;
    p.date = std::move(date);
    p.incomeId = std::move(incomeId);
    p.note = std::move(note);
    p.createdAt = "2025-01-01T00:00:00.000Z";
    return p;
}

inline Goal goal(std::string id, std::string name, double target, std::string metric = "mrr",
                 std::optional<std::string> deadline = std::nullopt) {
    Goal g;
    g.id = std::move(id);
    g.name = std::move(name);
    g.target = target;
    g.metric = std::move(metric);
    g.deadline = std::move(deadline);
    g.createdAt = "2024-01-01T00:00:00.000Z";
    return g;
}

// What a Stripe sync finds when the account has one monthly subscription,
// "Stripe Co" at 45 since 2025-02-01.
inline StripeSnapshot oneSubscriptionSnapshot() {
    SubscriptionCandidate sub;
    sub.stripeId = "sub_1";
    sub.name = "Stripe Co";
    sub.amount = 45;
    sub.cadence = "monthly";
    sub.since = "2025-02-01";
    sub.periodStart = "2025-05-01";
    StripeSnapshot snapshot;
    snapshot.subs.push_back(sub);
    return snapshot;
}

}  // namespace brightfold::test
