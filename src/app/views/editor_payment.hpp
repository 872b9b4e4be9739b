// The payment editor: starting fields (with the source choice), validity and
// the record its save hands on.
#pragma once

#include <optional>
#include <string>

#include "app/actions/payment_actions.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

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
