// The shared formatters as the Stripe notes and preview lines use them.
#pragma once

#include <string>

namespace brightfold {

std::string stripeMoney(double amount, const std::string& currency);  // formatMoney
std::string stripeCadencePhrase(const std::string& cadence);          // "per month"
std::string stripeDate(const std::string& localDate);                 // Mar 5, 2025
std::string stripeMonthYear(const std::string& localDate);            // Mar 2025
// "1 payment", "3 payments"
std::string countNoun(long n, const std::string& singular, const std::string& plural);

}  // namespace brightfold
