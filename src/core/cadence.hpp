// The five billing cadences of an income and how each converts to a monthly
// figure. A cadence text that is none of the five is kept as stored but counts
// as no recurring revenue.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brightfold {

// The cadences in the order the income editor lists them.
inline constexpr std::array<std::string_view, 5> cadences = {"daily", "weekly", "monthly",
                                                             "quarterly", "yearly"};

// An average month, 365/12 days, in milliseconds. Converts time spans into months.
inline constexpr double averageMonthMs = 2628000000.0;

// True for one of the five known cadences.
bool isKnownCadence(std::string_view cadence);

// Periods per month: daily 365/12, weekly 52/12, monthly 1, quarterly 1/3,
// yearly 1/12. An unknown cadence gives 0.
inline double cadenceFactor(std::string_view cadence) {
    // Computed as the fractions, never rounded.
    if (cadence == "monthly") return 1.0;
    if (cadence == "yearly") return 1.0 / 12.0;
    if (cadence == "weekly") return 52.0 / 12.0;
    if (cadence == "quarterly") return 1.0 / 3.0;
    if (cadence == "daily") return 365.0 / 12.0;
    return 0.0;
}

// "per day", "per week", "per month", "per quarter", "per year". An unknown
// cadence gives "per " followed by the cadence text ("per" alone when empty).
std::string cadenceLabel(std::string_view cadence);

}  // namespace brightfold
