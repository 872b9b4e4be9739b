// The dashboard's view model: header, the three figure cards, the earned-by-
// source list, and the income, goal, year and payment cards, every text
// formatted for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/revenue.hpp"

namespace brightfold {

// The rows of a long list sent at first, and the most a page may ask for.
inline constexpr int kDashboardPageRows = 50;
inline constexpr int kDashboardMaxRows = 100000;

struct DashboardOptions {
    bool summerOnly = false;  // earned card and its list cover the summer window only
    bool allYears = false;    // "By year" lists every year, not just the newest five
    int incomeRows = kDashboardPageRows;   // income rows sent; the rest behind "Show more"
    int paymentRows = kDashboardPageRows;  // payment rows sent, newest first
};
BF_CONTRACT(DashboardOptions, summerOnly, allYears, incomeRows, paymentRows)

// The last row of a list cut short: the page asks for `next` rows on a click.
struct ShowMoreRow {
    std::string label;   // "Show 50 more"
    std::string hidden;  // "1,950 more payments"
    int shown = 0;
    int next = 0;
};
BF_CONTRACT(ShowMoreRow, label, hidden, shown, next)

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
// The first `count` of them, in the same order, without sorting the rest.
std::vector<const Payment*> newestPayments(const std::vector<Payment>& payments, std::size_t count);

}  // namespace brightfold
