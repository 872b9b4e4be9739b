// The income editor: its starting fields, its live preview (validity, the MRR
// line, the rate question, the pay-day list) and the record its save hands on.
#pragma once

#include <optional>
#include <string>

#include "app/actions/income_actions.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

// The editor's fields as the page holds them: all text.
struct IncomeDraft {
    std::string name, emoji, amount, cadence = "monthly", since, until;
    std::string weeklyPayday, monthlyPayday;  // kept apart so switching cadence loses neither
    std::string rateMode = "change";          // "change" or "rewrite"
    std::string effective;                    // first day of a rate change
};

IncomeDraft incomeDraftFromJson(const Json& draft);
Json toJson(const IncomeDraft& draft);

// The starting fields: from the income, or for a new income (nullptr).
IncomeDraft initialIncomeDraft(const Income* income, TimeMs now);

// Name not empty and amount a positive number (the income's own amount for a
// Stripe-managed one, whose amount field is locked).
bool incomeDraftValid(const IncomeDraft& draft, const Income* income);

// Whether "How should the new rate apply?" is asked.
bool showsRateQuestion(const IncomeDraft& draft, const Income* income);

// The record handed to the save handler, or the reason the draft cannot be
// saved (which the page's disabled submit button normally prevents).
Result<IncomeRecord> incomeRecordFromDraft(const IncomeDraft& draft, const Income* income, TimeMs now);

// View models. `income` is nullptr for a new income.
Json incomeEditorInit(const DataDocument& doc, const Income* income, TimeMs now);
Json incomeEditorPreview(const DataDocument& doc, const Income* income, const IncomeDraft& draft);

}  // namespace brightfold
