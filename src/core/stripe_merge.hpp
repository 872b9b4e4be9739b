// Applies a Stripe snapshot to the document: creates, updates, ends and
// reopens Stripe-managed incomes and imports or removes one-off payments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/document.hpp"
#include "core/stripe_map.hpp"

namespace brightfold {

struct SyncSummary {
    std::vector<std::string> notes;  // history texts, in order
    int created = 0;
    int updated = 0;
    int churned = 0;
    int payments = 0;
    double paymentsTotal = 0;
};

// `links` maps a subscription id to the id of an existing income to adopt;
// `excluded` ids are never created, updated or removed. Changes `doc` in place
// and does not save. `now` stamps createdAt of new records.
SyncSummary mergeStripeSnapshot(DataDocument& doc, const StripeSnapshot& snapshot,
                                const std::map<std::string, std::string>& links,
                                const std::vector<std::string>& excluded, TimeMs now);

}  // namespace brightfold
