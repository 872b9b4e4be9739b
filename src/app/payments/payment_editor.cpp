/*
 * Converts between payments and the text fields of their editor. paymentEditorInit fills the
 * fields, paymentEditorPreview judges them as they change, and paymentRecordFromDraft makes the
 * record to save, using the same checks as the preview.
 */
#include "app/payments/payment_editor.hpp"

#include "app/kit/editor_fields.hpp"
#include "app/kit/view_common.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

// Checks only that a date is present; whether it names a real day is left to
// paymentRecordFromDraft.
bool paymentDraftValid(const PaymentDraft& d) {
    const std::optional<double> amount = readAmount(d.amount);
    return amount && *amount > 0 && !d.date.empty();
}

Result<PaymentRecord> paymentRecordFromDraft(const DataDocument& doc, const PaymentDraft& d) {
    if (!paymentDraftValid(d)) return fail("Enter an amount and a date");
    if (!isLocalDateString(d.date)) return fail("Invalid date");
    PaymentRecord r;
    // The dereference relies on the validity check above, which has already read this same text as
    // an amount.
    r.amount = *readAmount(d.amount);
    r.date = d.date;
    r.note = std::string(trimText(d.note));
    if (!d.incomeId.empty() && findIncome(doc, d.incomeId)) r.incomeId = d.incomeId;
    return r;
}

PaymentEditorInit paymentEditorInit(const DataDocument& doc, const Payment* payment,
                                    const std::optional<std::string>& presetIncomeId, TimeMs now) {
    PaymentEditorInit init;
    // A source is preselected only if its income still exists; otherwise the draft keeps "", the
    // value of "No source".
    if (payment && payment->incomeId && findIncome(doc, *payment->incomeId))
        init.draft.incomeId = *payment->incomeId;
    else if (presetIncomeId && findIncome(doc, *presetIncomeId))
        init.draft.incomeId = *presetIncomeId;
    if (payment) init.id = payment->id;
    init.title = payment ? "Edit payment" : "Log payment";
    init.submitLabel = payment ? "Save changes" : "Log payment";
    init.draft.amount = payment ? numberText(payment->amount) : "";
    init.draft.date = payment ? payment->date : localDateString(now);
    init.draft.note = payment ? payment->note : "";
    init.sources.push_back({"", "No source"});
    for (const Income* income : incomesByName(doc))
        init.sources.push_back({income->id, income->name});
    // Filled by position, so the order must follow the fields of PaymentEditorLabels.
    init.labels = {"Amount",          "500",           "Received", "Source (optional)",
                   "Note (optional)", "Website build", "Cancel"};
    return init;
}

PaymentEditorPreview paymentEditorPreview(const DataDocument& doc, const PaymentDraft& draft) {
    const bool valid = paymentDraftValid(draft);
    // The two flags can differ: amount "50" with date "2025-02-30" is valid but cannot be
    // submitted, because that day does not exist.
    return PaymentEditorPreview{valid, valid && paymentRecordFromDraft(doc, draft).ok()};
}

}  // namespace brightfold
