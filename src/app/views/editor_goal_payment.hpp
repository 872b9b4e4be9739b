// The goal and payment editors: starting fields, validity, the goal preview,
// and the records their saves hand on.
#pragma once

#include <optional>
#include <string>

#include "app/actions/goal_actions.hpp"
#include "app/actions/payment_actions.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

// Goal editor fields, as text.
struct GoalDraft {
    std::string name, emoji, target, metric = "mrr", deadline;
};
GoalDraft goalDraftFromJson(const Json& json);

// Name not empty, target a positive number, metric mrr or arr.
bool goalDraftValid(const GoalDraft& draft);
Result<GoalRecord> goalRecordFromDraft(const GoalDraft& draft);

Json goalEditorInit(const Goal* goal);
// "Currently at 28% ($4,200 MRR)", or the prompt while the form is not valid.
Json goalEditorPreview(const DataDocument& doc, const GoalDraft& draft, TimeMs now);

// Payment editor fields, as text; incomeId "" is "No source".
struct PaymentDraft {
    std::string amount, date, incomeId, note;
};
PaymentDraft paymentDraftFromJson(const Json& json);

// Amount a positive number and a date given.
bool paymentDraftValid(const PaymentDraft& draft);
// A source that names no income (deleted meanwhile) saves as "No source".
Result<PaymentRecord> paymentRecordFromDraft(const DataDocument& doc, const PaymentDraft& draft);

Json paymentEditorInit(const DataDocument& doc, const Payment* payment,
                       const std::optional<std::string>& presetIncomeId, TimeMs now);
Json paymentEditorPreview(const DataDocument& doc, const PaymentDraft& draft);

}  // namespace brightfold
