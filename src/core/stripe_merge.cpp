/*
 * Brings the document's incomes and payments in line with a Stripe snapshot and gathers history
 * notes and counts in a SyncSummary. Subscriptions are merged first, because new payments are tied
 * to incomes through the customer ids which that pass stores. Both passes find existing records by
 * Stripe id, through indexes that hold positions in the document's vectors, so a repeated sync
 * updates records instead of adding copies.
 */
#include "core/stripe_merge.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/dates.hpp"
#include "core/revenue.hpp"
#include "core/stripe_text.hpp"

namespace brightfold {
namespace {

using IncomeIndex = std::unordered_map<std::string, std::size_t>;

// Looks for the income by Stripe id, then through a link to adopt, and creates one only when both
// fail. The index is updated in either case, so a second candidate with the same id reaches the
// same income.
void mergeSubscription(DataDocument& doc, const SubscriptionCandidate& c,
                       const std::map<std::string, std::string>& links, TimeMs now,
                       IncomeIndex& byStripeId, SyncSummary& summary) {
    const std::string& currency = doc.settings.currency;
    auto known = byStripeId.find(c.stripeId);
    // Points into doc.incomes, so it must not be used after the push_back below, which can move
    // the elements; that branch returns at once.
    Income* income = known != byStripeId.end() ? &doc.incomes[known->second] : nullptr;
    if (!income) {
        auto link = links.find(c.stripeId);
        if (link != links.end()) {
            income = findIncome(doc, link->second);
            if (income) {
                income->source = "stripe";
                income->stripeId = c.stripeId;
                // Keeps the name the adopted income already has, as the update below overwrites
                // only names not marked as edited.
                income->nameEdited = true;
                byStripeId[c.stripeId] = static_cast<std::size_t>(income - doc.incomes.data());
            }
        }
    }
    if (!income) {
        Income created;
        created.id = newId();
        created.name = c.name;
        created.amount = c.amount;
        created.cadence = c.cadence;
        created.active = c.active;
        created.since = c.since;
        created.until = c.until;
        created.source = "stripe";
        created.stripeId = c.stripeId;
        created.stripeCustomerId = c.customerId;
        created.createdAt = timestampString(now);
        doc.incomes.push_back(std::move(created));
        byStripeId[c.stripeId] = doc.incomes.size() - 1;
        ++summary.created;
        std::string note = "Stripe sync: added " + c.name + " (" + stripeMoney(c.amount, currency) +
                           " " + stripeCadencePhrase(c.cadence);
        if (c.until) note += ", ends " + stripeDate(*c.until);
        summary.notes.push_back(note + ")");
        return;
    }

    if (c.customerId) income->stripeCustomerId = c.customerId;
    if (!income->nameEdited.value_or(false)) income->name = c.name;
    income->since = c.since;
    income->active = c.active;
    // An income just adopted through a link is compared too, so a differing rate of its own is
    // recorded as a change.
    if (income->amount != c.amount || income->cadence != c.cadence) {
        // Called while the income still holds its old amount and cadence; the new ones are
        // assigned afterwards.
        recordRateChange(*income, c.periodStart, c.amount, c.cadence);
        income->amount = c.amount;
        income->cadence = c.cadence;
        ++summary.updated;
        summary.notes.push_back("Stripe sync: " + income->name + " rate changed to " +
                                stripeMoney(c.amount, currency) + " " +
                                stripeCadencePhrase(c.cadence));
    }
    // A first end date and a changed one both count as churn, even when the date is still ahead.
    // The same date again adds nothing, which keeps repeated syncs quiet.
    if (c.until && c.until != income->until) {
        income->until = c.until;
        ++summary.churned;
        summary.notes.push_back("Stripe sync: " + income->name + " churned");
    } else if (!c.until && income->until) {
        income->until.reset();
        summary.notes.push_back("Stripe sync: " + income->name + " reopened");
    }
}

}  // namespace

SyncSummary mergeStripeSnapshot(DataDocument& doc, const StripeSnapshot& snapshot,
                                const std::map<std::string, std::string>& links,
                                const std::vector<std::string>& excluded, TimeMs now) {
    SyncSummary summary;
    const std::unordered_set<std::string> skip(excluded.begin(), excluded.end());
    const std::string& currency = doc.settings.currency;

    // With emplace, the first of two incomes that share a Stripe id is the one that gets updated.
    IncomeIndex byStripeId;
    for (std::size_t i = 0; i < doc.incomes.size(); ++i)
        if (doc.incomes[i].stripeId) byStripeId.emplace(*doc.incomes[i].stripeId, i);
    for (const SubscriptionCandidate& c : snapshot.subs) {
        if (skip.count(c.stripeId)) continue;
        mergeSubscription(doc, c, links, now, byStripeId, summary);
    }

    // Payments are tagged with the income of their customer; when several
    // incomes share a customer the later one wins.
    std::unordered_map<std::string, std::string> incomeByCustomer;
    for (const Income& i : doc.incomes)
        if (i.stripeCustomerId) incomeByCustomer[*i.stripeCustomerId] = i.id;
    std::unordered_map<std::string, std::size_t> paymentByStripeId;
    // Erasing a payment shifts the positions of those after it, so the whole index is rebuilt
    // after a removal. An append only needs its own entry.
    auto indexPayments = [&] {
        paymentByStripeId.clear();
        for (std::size_t i = 0; i < doc.payments.size(); ++i)
            if (doc.payments[i].stripeId) paymentByStripeId.emplace(*doc.payments[i].stripeId, i);
    };
    indexPayments();

    for (const ChargeCandidate& c : snapshot.charges) {
        if (skip.count(c.stripeId)) continue;
        auto existing = paymentByStripeId.find(c.stripeId);
        if (c.voided) {
            // The charge was not imported before, so there is nothing to remove or to report.
            if (existing == paymentByStripeId.end()) continue;
            // Read before the erase, as the note below still needs the amount.
            const double removed = doc.payments[existing->second].amount;
            doc.payments.erase(doc.payments.begin() +
                               static_cast<std::ptrdiff_t>(existing->second));
            indexPayments();
            summary.notes.push_back("Stripe sync: removed refunded/disputed payment (" +
                                    stripeMoney(removed, currency) + ")");
            continue;
        }
        if (existing != paymentByStripeId.end()) {
            // Only the amount and date follow Stripe; the note and the income link stay as they
            // are. After a partial refund a payment of 50.00 can become 35.00 this way, without a
            // note or a count.
            Payment& p = doc.payments[existing->second];
            p.amount = c.amount;
            p.date = c.date;
            continue;
        }
        Payment p;
        p.id = newId();
        if (c.customerId) {
            // A customer without an income leaves the payment untied, but it is still imported.
            auto owner = incomeByCustomer.find(*c.customerId);
            if (owner != incomeByCustomer.end()) p.incomeId = owner->second;
        }
        p.amount = c.amount;
        p.note = c.note;
        p.date = c.date;
        p.source = "stripe";
        p.stripeId = c.stripeId;
        p.createdAt = timestampString(now);
        doc.payments.push_back(std::move(p));
        // Lets a later charge with the same id, even a void, find this payment.
        paymentByStripeId.emplace(c.stripeId, doc.payments.size() - 1);
        ++summary.payments;
        summary.paymentsTotal += c.amount;
    }

    // Clears the small errors that adding doubles leaves: 0.1 + 0.2 is not exactly 0.3.
    summary.paymentsTotal = roundCents(summary.paymentsTotal);
    if (summary.payments > 0) {
        summary.notes.push_back("Stripe sync: imported " +
                                countNoun(summary.payments, "payment", "payments") + " (" +
                                stripeMoney(summary.paymentsTotal, currency) + ")");
    }
    return summary;
}

}  // namespace brightfold
