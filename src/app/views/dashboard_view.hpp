// The dashboard's view model: header, the three figure cards, the earned-by-
// source list, and the income, goal, year and payment cards, every text
// formatted for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/json.hpp"
#include "core/revenue.hpp"

namespace brightfold {

struct DashboardOptions {
    bool summerOnly = false;  // earned card and its list cover the summer window only
    bool allYears = false;    // "By year" lists every year, not just the newest five
};

Json dashboardView(const DataDocument& doc, const DashboardOptions& options, TimeMs now);

// The change badge of the shared delta component: {"value","text","tone"}.
// "No change", "▲ +$1.2k" or "▼ -$300", followed by the suffix.
Json deltaBadge(double delta, std::string_view currency, std::string_view suffix);

// The Stripe status line of the header, or null when Stripe is not connected.
Json stripeStatusLine(const Settings& settings, TimeMs now);

// The earned card, with its earned-by-source rows already sorted.
Json earnedCard(const DataDocument& doc, bool summerOnly, TimeMs now);

// The hint under a goal: "needs +$450 MRR/mo to hit Dec 31, 2025", "on pace
// for Mar 2026", "target date passed Dec 2025", or none.
std::optional<std::string> goalHint(const Goal& goal, const std::vector<MrrPoint>& timeline,
                                    double currentMrr, std::string_view currency, TimeMs now);

// Incomes by current MRR, highest first; at equal MRR active before paused.
std::vector<const Income*> sortedIncomes(const std::vector<Income>& incomes, TimeMs now);

// The status tag of an income row: {"text","tone"} or null.
Json incomeTag(const Income& income, TimeMs now);

// The "By year" card, or null when there are no yearly totals.
Json yearsCard(const DataDocument& doc, bool allYears, TimeMs now);

// Payments by date descending (as text), then createdAt descending.
std::vector<const Payment*> sortedPayments(const std::vector<Payment>& payments);

}  // namespace brightfold
