/*
 * Changes the document's incomes in memory and words each change for the history; storing the
 * document is left to the caller. Each function finds its income and makes its refusals before the
 * first edit, which is what keeps a failed call from leaving a half-made change. Texts and
 * comparisons that need the old values are made before those values are overwritten or erased.
 */
#include "app/income/income_actions.hpp"

#include <algorithm>

#include "core/cadence.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

std::string rateText(double amount, const std::string& cadence, const std::string& currency) {
    return formatMoney(amount, currency) + " " + cadenceLabel(cadence);
}

}  // namespace

Result<std::string> saveIncome(DataDocument& doc, const std::optional<std::string>& id,
                               const IncomeRecord& record, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    // A new income has no earlier rate, so rateMode and rateFrom are not read here.
    if (!id) {
        Income income;
        income.id = newId();
        income.name = record.name;
        income.emoji = record.emoji;
        income.amount = record.amount;
        income.cadence = record.cadence;
        income.active = true;
        income.since = record.since;
        income.until = record.until;
        income.payday = record.payday;
        income.createdAt = timestampString(now);
        doc.incomes.push_back(std::move(income));
        return "Added " + record.name + " (" + rateText(record.amount, record.cadence, currency) +
               ")";
    }

    Income* income = findIncome(doc, *id);
    if (!income) return fail("Income not found");

    std::string note = "Updated " + record.name;
    // Must run before the new amount and cadence are assigned below, or the old rate would be
    // lost. Without rateFrom, the rates stay as they are and the note remains "Updated".
    if (record.rateMode == "change" && record.rateFrom) {
        // The rate so far comes from the income as it was before this save.
        recordRateChange(*income, *record.rateFrom, record.amount, record.cadence);
        note =
            "Changed " + record.name + " to " + rateText(record.amount, record.cadence, currency);
    } else if (record.rateMode == "rewrite") {
        // A correction drops the recorded rates, leaving the new amount as the only one.
        income->rates.reset();
        note =
            "Corrected " + record.name + " to " + rateText(record.amount, record.cadence, currency);
    }
    // Compared with the old end date, so this comes before the assignments. Its note replaces a
    // rate note: a save that changes the rate and sets an end reports only "Ended", though both
    // are kept.
    if (record.until && record.until != income->until) {
        note = "Ended " + record.name + " (" + formatDate(*record.until) + ")";
    } else if (!record.until && income->until) {
        note = "Reopened " + record.name;
    }
    // Set once a synced income gets a different name, and not cleared here if the old name
    // returns.
    if (income->source == "stripe" && record.name != income->name) income->nameEdited = true;

    income->name = record.name;
    income->emoji = record.emoji;
    income->amount = record.amount;
    income->cadence = record.cadence;
    income->since = record.since;
    income->until = record.until;
    income->payday = record.payday;
    return note;
}

Result<std::string> toggleIncomeActive(DataDocument& doc, const std::string& id) {
    Income* income = findIncome(doc, id);
    if (!income) return fail("Income not found");
    if (income->source == "stripe") return fail("Managed by Stripe sync");
    income->active = !income->active;
    return (income->active ? "Resumed " : "Paused ") + income->name;
}

Result<std::string> deleteIncome(DataDocument& doc, const std::string& id) {
    auto it = std::find_if(doc.incomes.begin(), doc.incomes.end(),
                           [&](const Income& income) { return income.id == id; });
    if (it == doc.incomes.end()) return fail("Income not found");
    std::string note = "Removed " + it->name;
    // Decided by the Stripe id, not by source. The id and the name are copied out first, since
    // erasing invalidates the iterator.
    if (it->stripeId) {
        if (!doc.stripeExcluded) doc.stripeExcluded.emplace();
        doc.stripeExcluded->push_back(*it->stripeId);
    }
    doc.incomes.erase(it);
    return note;
}

}  // namespace brightfold
