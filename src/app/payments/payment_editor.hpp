// The payment editor: starting fields (with the source choice), validity and
// the record its save hands on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/kit/view_common.hpp"
#include "app/payments/payment_actions.hpp"
#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// Payment editor fields, as text; incomeId "" is "No source".
struct PaymentDraft {
    std::string amount, date, incomeId, note;
};
BF_CONTRACT(PaymentDraft, amount, date, incomeId, note)

// The arguments of payment_editor_init, _preview and payment_save; id null
// (or "") for a new payment; presetIncomeId picks the source of a new one.
struct PaymentEditorArgs {
    std::optional<std::string> id;
    std::optional<std::string> presetIncomeId;
    PaymentDraft draft;
};
BF_CONTRACT(PaymentEditorArgs, id, presetIncomeId, draft)

struct PaymentEditorLabels {
    std::string amount;
    std::string amountPlaceholder;
    std::string date;
    std::string source;
    std::string note;
    std::string notePlaceholder;
    std::string cancel;
};
BF_CONTRACT(PaymentEditorLabels, amount, amountPlaceholder, date, source, note, notePlaceholder,
            cancel)

struct PaymentEditorInit {
    std::optional<std::string> id;
    std::string title;
    std::string submitLabel;
    PaymentDraft draft;
    std::vector<EditorChoice> sources;  // "No source" first, then the incomes by name
    PaymentEditorLabels labels;
};
BF_CONTRACT(PaymentEditorInit, id, title, submitLabel, draft, sources, labels)

struct PaymentEditorPreview {
    bool valid = false;
    bool canSubmit = false;
};
BF_CONTRACT(PaymentEditorPreview, valid, canSubmit)

// Amount a positive number and a date given.
bool paymentDraftValid(const PaymentDraft& draft);
// A source that names no income (deleted meanwhile) saves as "No source".
Result<PaymentRecord> paymentRecordFromDraft(const DataDocument& doc, const PaymentDraft& draft);

PaymentEditorInit paymentEditorInit(const DataDocument& doc, const Payment* payment,
                                    const std::optional<std::string>& presetIncomeId, TimeMs now);
PaymentEditorPreview paymentEditorPreview(const DataDocument& doc, const PaymentDraft& draft);

}  // namespace brightfold
