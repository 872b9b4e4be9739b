/*
 * Turns the chosen candidates into payments at the end of the in-memory document and words the
 * history note; saving is left to the caller.
 */
#include "app/import/import_actions.hpp"

#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

std::optional<std::string> importPayments(DataDocument& doc,
                                          const std::vector<ImportCandidate>& candidates,
                                          const std::optional<std::string>& incomeId, TimeMs now) {
    // The import command takes nullopt as nothing added and skips its save.
    if (candidates.empty()) return std::nullopt;
    std::optional<std::string> source;
    // The income may have been deleted since it was picked, and a payment must not refer to a
    // missing one.
    if (incomeId && findIncome(doc, *incomeId)) source = incomeId;
    const std::string createdAt = timestampString(now);
    double total = 0;
    doc.payments.reserve(doc.payments.size() + candidates.size());
    for (const ImportCandidate& c : candidates) {
        Payment p;
        p.id = newId();
        p.incomeId = source;
        p.amount = c.amount;
        p.note = c.note;
        p.date = c.date;
        p.createdAt = createdAt;
        doc.payments.push_back(std::move(p));
        total += c.amount;
    }
    const std::size_t n = candidates.size();
    // The total covers the whole batch; a single candidate reads "Imported 1 payment".
    return "Imported " + std::to_string(n) + " payment" + (n == 1 ? "" : "s") + " (" +
           formatMoney(total, doc.settings.currency) + ")";
}

}  // namespace brightfold
