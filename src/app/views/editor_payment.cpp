/*
 * Turns the payment form's text into a checked record and builds the JSON that opens and previews
 * the form. paymentDraftValid is the light test, and paymentRecordFromDraft runs it first before
 * checking that the date is real. The document is consulted only to list incomes and to confirm
 * that a chosen source still exists; it is not changed.
 */
#include "app/views/editor_payment.hpp"

#include "app/views/editor_fields.hpp"
#include "app/views/main_common.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

PaymentDraft paymentDraftFromJson(const Json& json) {
    PaymentDraft d;
    d.amount = draftText(json, "amount");
    d.date = draftText(json, "date");
    d.incomeId = draftText(json, "incomeId");
    d.note = draftText(json, "note");
    return d;
}

bool paymentDraftValid(const PaymentDraft& d) {
    const std::optional<double> amount = readAmount(d.amount);
    // Only the presence of a date counts here: "2025-02-30" passes and is refused later by
    // paymentRecordFromDraft.
    return amount && *amount > 0 && !d.date.empty();
}

Result<PaymentRecord> paymentRecordFromDraft(const DataDocument& doc, const PaymentDraft& d) {
    if (!paymentDraftValid(d)) return fail("Enter an amount and a date");
    if (!isLocalDateString(d.date)) return fail("Invalid date");
    PaymentRecord r;
    // The validity check above has already read this text as a positive number.
    r.amount = *readAmount(d.amount);
    r.date = d.date;
    r.note = std::string(trimText(d.note));
    if (!d.incomeId.empty() && findIncome(doc, d.incomeId)) r.incomeId = d.incomeId;
    return r;
}

Json paymentEditorInit(const DataDocument& doc, const Payment* payment,
                       const std::optional<std::string>& presetIncomeId, TimeMs now) {
    std::string incomeId;
    // The payment's own source wins. The preset applies when there is no payment, or when its
    // source is absent or no longer found; if neither can be found, the id stays empty and selects
    // "No source".
    if (payment && payment->incomeId && findIncome(doc, *payment->incomeId))
        incomeId = *payment->incomeId;
    else if (presetIncomeId && findIncome(doc, *presetIncomeId))
        incomeId = *presetIncomeId;

    // The empty value matches an empty incomeId in the draft, so this row has to stay in the list.
    Json sources = Json::array({{{"value", ""}, {"label", "No source"}}});
    for (const Income* income : incomesByName(doc)) sources.push_back({{"value", income->id}, {"label", income->name}});

    return Json{
        {"id", payment ? Json(payment->id) : Json(nullptr)},
        {"title", payment ? "Edit payment" : "Log payment"},
        {"submitLabel", payment ? "Save changes" : "Log payment"},
        {"draft",
         {{"amount", payment ? numberText(payment->amount) : ""},
          {"date", payment ? payment->date : localDateString(now)},
          {"incomeId", incomeId},
          {"note", payment ? payment->note : ""}}},
        {"sources", sources},
        {"labels",
         {{"amount", "Amount"},
          {"amountPlaceholder", "500"},
          {"date", "Received"},
          {"source", "Source (optional)"},
          {"note", "Note (optional)"},
          {"notePlaceholder", "Website build"},
          {"cancel", "Cancel"}}},
    };
}

Json paymentEditorPreview(const DataDocument& doc, const PaymentDraft& draft) {
    const bool valid = paymentDraftValid(draft);
    // Building the whole record and dropping it keeps the button in step with what a save would
    // accept.
    return Json{{"valid", valid}, {"canSubmit", valid && paymentRecordFromDraft(doc, draft).ok()}};
}

}  // namespace brightfold
