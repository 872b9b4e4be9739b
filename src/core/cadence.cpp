/*
 * Checks a cadence text against the known list and words it for display, with exact,
 * case-sensitive matches.
 */
#include "core/cadence.hpp"

namespace brightfold {

bool isKnownCadence(std::string_view cadence) {
    for (std::string_view c : cadences) {
        if (c == cadence) return true;
    }
    return false;
}

std::string cadenceLabel(std::string_view cadence) {
    if (cadence == "daily") return "per day";
    if (cadence == "weekly") return "per week";
    if (cadence == "monthly") return "per month";
    if (cadence == "quarterly") return "per quarter";
    if (cadence == "yearly") return "per year";
    // Handled apart so that the label has no trailing space.
    if (cadence.empty()) return "per";
    return "per " + std::string(cadence);
}

}  // namespace brightfold
