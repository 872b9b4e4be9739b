// Payment changes of the main window: the editor's save and delete.
#pragma once

#include <optional>
#include <string>

#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// What the payment editor hands to its save handler.
struct PaymentRecord {
    std::optional<std::string> incomeId;  // nullopt for "No source"
    double amount = 0;
    std::string note;
    std::string date;
};

// Logs a new payment (id nullopt) and returns its note, "Received $500" or
// "Received $500 from Acme Co"; or rewrites the payment with this id and
// returns no note.
Result<std::optional<std::string>> savePayment(DataDocument& doc,
                                               const std::optional<std::string>& id,
                                               const PaymentRecord& record, TimeMs now);

// Removes the payment; a Stripe id goes to stripeExcluded.
Status deletePayment(DataDocument& doc, const std::string& id);

}  // namespace brightfold
