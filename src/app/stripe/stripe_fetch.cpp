/*
 * Builds a snapshot of subscriptions and charges through a caller-supplied GET. stripeRequest
 * parses one reply, fetchAllPages chains replies by cursor, and fetchStripeSnapshot reads
 * subscriptions, charges, refunds and disputes in turn, looks up charges the lists missed and only
 * then maps them. A failure in subscriptions, charges or a lookup ends the fetch, while a failed
 * refund or dispute list does not.
 */
#include "app/stripe/stripe_fetch.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "app/stripe/stripe_error.hpp"
#include "core/bounded_json.hpp"
#include "core/dates.hpp"

namespace brightfold {

const char* const kInvoiceAccessNote =
    "This key cannot read invoice detail (Stripe also wants Credit notes and Billing margins read "
    "access), so "
    "payments that were invoiced one-off are not imported. Direct charges and Payment Link sales "
    "are unaffected.";

namespace {

// Gives nullopt for a missing key, a null or any other non-string value, so callers need one test
// only.
std::optional<std::string> idText(const Json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

Result<Json> stripeRequest(const StripeGet& get, const std::string& path,
                           const StripeQuery& query) {
    auto body = get(path, query);
    if (!body) return body.failure();
    Result<Json> read = readBoundedJson(body.value(), kStripeJsonLimits);
    if (!read) return fail(ErrorKind::malformed, read.error());
    return read;
}

Result<std::vector<Json>> fetchAllPages(const StripeGet& get, const std::string& path,
                                        const StripeQuery& query, int maxPages) {
    std::vector<Json> all;
    std::optional<std::string> cursor;
    // Reaching the page limit is not a failure: with the default 30, up to 3000 objects are
    // returned.
    for (int page = 0; page < maxPages; ++page) {
        // Copied afresh for each page, so an earlier cursor never piles up in the query.
        StripeQuery q = query;
        q.emplace_back("limit", "100");
        if (cursor) q.emplace_back("starting_after", *cursor);
        auto list = stripeRequest(get, path, q);
        if (!list) return list.failure();
        const Json& value = list.value();
        const Json* data = nullptr;
        if (value.is_object()) {
            auto it = value.find("data");
            if (it != value.end() && it->is_array()) data = &*it;
        }
        // Past this point value is an object and data has a last element, which the has_more
        // lookup and data->back() rely on.
        if (!data || data->empty()) break;
        all.insert(all.end(), data->begin(), data->end());
        auto more = value.find("has_more");
        if (more == value.end() || !more->is_boolean() || !more->get<bool>()) break;
        cursor = idText(data->back(), "id");
        if (!cursor) break;  // no cursor to go on from
    }
    return all;
}

Result<StripeSnapshot> fetchStripeSnapshot(const StripeGet& get, const std::string& currency,
                                           const std::optional<std::string>& since) {
    std::vector<std::string> notes;

    auto subs =
        fetchAllPages(get, "subscriptions", {{"status", "all"}, {"expand[]", "data.customer"}});
    if (!subs) return subs.failure();

    // Charges (and refunds) are read from one day before the last sync.
    std::optional<std::string> windowStart;
    // A timestamp that does not parse leaves windowStart empty, which means a full read.
    if (since) {
        if (auto t = parseDate(*since); t && std::isfinite(*t)) {
            // Milliseconds become whole seconds, less a day: 1700000000000 gives 1700000000 -
            // 86400 = 1699913600.
            windowStart = std::to_string(static_cast<long long>(std::floor(*t / 1000.0)) - 86400);
        }
    }
    StripeQuery chargeQuery = {{"expand[]", "data.invoice"}};
    if (windowStart) chargeQuery.emplace_back("created[gte]", *windowStart);
    bool invoicesReadable = true;
    auto charges = fetchAllPages(get, "charges", chargeQuery);
    // A 403 may come from the invoice expansion alone, so the list is tried once more without it.
    // If that fails too, its own error is returned below.
    if (!charges && charges.failure().code == kStripePermissionMissing) {
        invoicesReadable = false;
        // Only the expansion goes; the created[gte] window must stay for the retry.
        std::erase_if(chargeQuery, [](const auto& pair) { return pair.first == "expand[]"; });
        charges = fetchAllPages(get, "charges", chargeQuery);
        if (charges) notes.emplace_back(kInvoiceAccessNote);
    }
    if (!charges) return charges.failure();
    std::vector<Json> chargeList = std::move(charges).value();

    // Charges already listed are not requested again, or they would stand in chargeList twice.
    std::unordered_set<std::string> known;
    for (const Json& c : chargeList)
        if (auto id = idText(c, "id")) known.insert(*id);
    std::vector<std::string> lookups;  // in the order added, without repeats
    std::unordered_set<std::string> queued;
    auto lookUp = [&](const std::string& id) {
        if (!known.count(id) && queued.insert(id).second) lookups.push_back(id);
    };

    // Refunds inside the window of charges older than it.
    if (windowStart) {
        // Needed only with a window, since otherwise the charge list was not limited by date. A
        // failed refund list just adds no lookups.
        if (auto refunds = fetchAllPages(get, "refunds", {{"created[gte]", *windowStart}})) {
            for (const Json& r : refunds.value())
                if (auto id = idText(r, "charge")) lookUp(*id);
        }
    }
    // Disputes are read in full: a charge with an open or lost dispute is void.
    std::optional<std::set<std::string>> disputed;
    // After a failed list disputed stays empty as an optional, and mapCharge gets a null pointer
    // instead of a set with no disputes in it.
    if (auto disputes = fetchAllPages(get, "disputes", {})) {
        disputed.emplace();
        for (const Json& d : disputes.value()) {
            auto id = idText(d, "charge");
            // A dispute without a status counts as not won, so its charge still enters the set.
            if (!id || idText(d, "status").value_or("") == "won") continue;
            disputed->insert(*id);
            lookUp(*id);
        }
    }
    // These replies join chargeList and are mapped like the listed charges, with the invoice
    // expanded only if the key proved able to read it.
    for (const std::string& id : lookups) {
        StripeQuery q;
        if (invoicesReadable) q.emplace_back("expand[]", "invoice");
        auto charge = stripeRequest(get, "charges/" + id, q);
        if (!charge) return charge.failure();
        chargeList.push_back(std::move(charge).value());
    }

    StripeSnapshot snapshot;
    // Objects the mappers return nothing for are left out; both mappers share notes, so it is
    // moved into the snapshot only after the two loops.
    for (const Json& s : subs.value())
        if (auto c = mapSubscription(s, currency, notes)) snapshot.subs.push_back(std::move(*c));
    for (const Json& ch : chargeList)
        if (auto c = mapCharge(ch, currency, notes, disputed ? &*disputed : nullptr))
            snapshot.charges.push_back(std::move(*c));
    snapshot.skipped = std::move(notes);
    return snapshot;
}

}  // namespace brightfold
