// Reading the user's Stripe account: paginated lists and the snapshot of
// subscriptions and one-off charges. Requests go one after another through a
// synchronous GET (run off the main loop by the relay). Errors keep the
// relay's kind and Stripe's status (stripe_error.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ports/stripe.hpp"
#include "core/json.hpp"
#include "core/stripe_map.hpp"

namespace brightfold {

// The note added when the key cannot read invoices.
extern const char* const kInvoiceAccessNote;

// One request, its body parsed as JSON; a body that is not JSON is a
// malformed error with code 0 and the parser's message.
Result<Json> stripeRequest(const StripeGet& get, const std::string& path,
                           const StripeQuery& query = {});

// The `data` arrays of a list, 100 objects a page, at most maxPages pages.
Result<std::vector<Json>> fetchAllPages(const StripeGet& get, const std::string& path,
                                        const StripeQuery& query, int maxPages = 30);

// Subscriptions and one-off charges as candidates. `since` is the last sync
// (a timestamp string): charges and refunds are then read from one day before
// it; without it all charges are read.
Result<StripeSnapshot> fetchStripeSnapshot(const StripeGet& get, const std::string& currency,
                                           const std::optional<std::string>& since);

}  // namespace brightfold
