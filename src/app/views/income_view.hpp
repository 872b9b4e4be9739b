// The income detail: status, lifetime earnings, current rate with the
// income's age in months, rate history and the income's payments.
#pragma once

#include <string>

#include "core/document.hpp"
#include "core/json.hpp"

namespace brightfold {

// "Paused", "Ended Mar 2025", "Ends Mar 5, 2025", "Starts Mar 5, 2025" or "Active".
std::string incomeStatus(const Income& income, TimeMs now);

// Whole average months from the income's start (UTC midnight of the first
// ten characters of its start text) to now or to its `until`, whichever is
// earlier; at least 0, and 0 when the start cannot be read.
long long incomeMonthCount(const Income& income, TimeMs now);

Json incomeDetailView(const DataDocument& doc, const Income& income, TimeMs now);

}  // namespace brightfold
