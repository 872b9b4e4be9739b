#include "core/cadence.hpp"

namespace brightfold {

bool isKnownCadence(std::string_view cadence) {
    for (std::string_view c : cadences) {
        if (c == cadence) return true;
    }
    return false;
}

double cadenceFactor(std::string_view cadence) {
    // Computed as the fractions, never rounded.
    if (cadence == "daily") return 365.0 / 12.0;
    if (cadence == "weekly") return 52.0 / 12.0;
    if (cadence == "monthly") return 1.0;
    if (cadence == "quarterly") return 1.0 / 3.0;
    if (cadence == "yearly") return 1.0 / 12.0;
    return 0.0;
}

std::string cadenceLabel(std::string_view cadence) {
    if (cadence == "daily") return "per day";
    if (cadence == "weekly") return "per week";
    if (cadence == "monthly") return "per month";
    if (cadence == "quarterly") return "per quarter";
    if (cadence == "yearly") return "per year";
    if (cadence.empty()) return "per";
    return "per " + std::string(cadence);
}

}  // namespace brightfold
