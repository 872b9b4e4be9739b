/*
 * Applies the payment editor's save and delete to the document in memory. Both look the payment up
 * by id and fail before changing anything if it is gone. Writing the document out is left to the
 * caller.
 */
#include "app/payments/payment_actions.hpp"

#include <algorithm>

#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

Result<std::optional<std::string>> savePayment(DataDocument& doc,
                                               const std::optional<std::string>& id,
                                               const PaymentRecord& record, TimeMs now) {
    // Only the four editable fields are replaced; the payment's id, creation time and Stripe id
    // stay as they were.
    if (id) {
        auto it = std::find_if(doc.payments.begin(), doc.payments.end(),
                               [&](const Payment& p) { return p.id == *id; });
        if (it == doc.payments.end()) return fail("Payment not found");
        it->incomeId = record.incomeId;
        it->amount = record.amount;
        it->note = record.note;
        it->date = record.date;
        return std::optional<std::string>();
    }
    Payment payment;
    payment.id = newId();
    payment.incomeId = record.incomeId;
    payment.amount = record.amount;
    payment.note = record.note;
    payment.date = record.date;
    payment.createdAt = timestampString(now);
    std::string note = "Received " + formatMoney(record.amount, doc.settings.currency);
    if (record.incomeId) {
        // An id that matches no income just drops the "from" part of the note.
        if (const Income* income = findIncome(doc, *record.incomeId))
            note += " from " + income->name;
    }
    doc.payments.push_back(std::move(payment));
    return std::optional<std::string>(note);
}

Status deletePayment(DataDocument& doc, const std::string& id) {
    auto it = std::find_if(doc.payments.begin(), doc.payments.end(),
                           [&](const Payment& p) { return p.id == id; });
    if (it == doc.payments.end()) return fail("Payment not found");
    // The Stripe id is copied before the erase, which invalidates the iterator. The exclusion list
    // is optional and is created on first use.
    if (it->stripeId) {
        if (!doc.stripeExcluded) doc.stripeExcluded.emplace();
        doc.stripeExcluded->push_back(*it->stripeId);
    }
    doc.payments.erase(it);
    return {};
}

}  // namespace brightfold
