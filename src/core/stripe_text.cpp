/*
 * Hands money, cadence and date texts straight to the shared formatters and adds a helper that
 * puts a count before its noun.
 */
#include "core/stripe_text.hpp"

#include "core/cadence.hpp"
#include "core/format.hpp"

namespace brightfold {

std::string stripeMoney(double amount, const std::string& currency) {
    return formatMoney(amount, currency);
}
std::string stripeCadencePhrase(const std::string& cadence) { return cadenceLabel(cadence); }
std::string stripeDate(const std::string& localDate) { return formatDate(localDate); }
std::string stripeMonthYear(const std::string& localDate) { return formatMonthYear(localDate); }

std::string countNoun(long n, const std::string& singular, const std::string& plural) {
    // Only exactly 1 takes the singular, so zero gives "0 payments".
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

}  // namespace brightfold
