// The income changes of the main window: the editor's save, pause and
// resume, and delete. Each edits the document in place and returns the
// history note to save with (or an error text, leaving the document as it was).
#pragma once

#include <optional>
#include <string>

#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// What the income editor hands to its save handler.
struct IncomeRecord {
    std::string name;
    std::string emoji;
    double amount = 0;
    std::string cadence = "monthly";
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<int> payday;
    std::optional<std::string> rateMode;  // "change" or "rewrite"
    std::optional<std::string> rateFrom;  // first day of the new rate, for "change"
};

// Adds a new income (id nullopt) or updates the income with this id, and
// returns the note: "Added …", "Updated …", "Changed … to …", "Corrected …
// to …", "Ended … (…)" or "Reopened …".
Result<std::string> saveIncome(DataDocument& doc, const std::optional<std::string>& id,
                               const IncomeRecord& record, TimeMs now);

// Pauses an active income or resumes a paused one: "Paused …" / "Resumed …".
// Stripe-managed incomes follow the sync and are refused.
Result<std::string> toggleIncomeActive(DataDocument& doc, const std::string& id);

// Removes the income ("Removed …"); a Stripe id goes to stripeExcluded so the
// sync does not bring it back. Its payments keep their incomeId.
Result<std::string> deleteIncome(DataDocument& doc, const std::string& id);

}  // namespace brightfold
