// Any bytes as one whole Stripe API response: read through the bounded
// reader, every subscription and charge in its list mapped, the snapshot
// merged into a document that already holds Stripe-managed records, and the
// result written back; a second merge of the same snapshot changes nothing.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_json.hpp"
#include "core/document.hpp"
#include "core/format.hpp"
#include "core/stripe_map.hpp"
#include "core/stripe_merge.hpp"

using namespace brightfold;

namespace {

// The stored records carry Stripe ids, so an input naming sub_acme, cus_acme or ch_direct meets an
// existing record in the merge, while other ids arrive as new ones.
DataDocument startingDocument() {
    DataDocument doc = defaultDocument();
    Income in;
    in.id = "inc00001";
    in.name = "Acme Studio";
    in.amount = 50;
    in.since = "2025-01-15";
    in.createdAt = "2025-01-15T12:00:00.000Z";
    in.source = "stripe";
    in.stripeId = "sub_acme";
    in.stripeCustomerId = "cus_acme";
    doc.incomes.push_back(in);
    Payment p;
    p.id = "pay00001";
    p.amount = 50;
    p.date = "2025-12-01";
    p.createdAt = "2025-12-01T12:00:00.000Z";
    p.source = "stripe";
    p.stripeId = "ch_direct";
    doc.payments.push_back(p);
    return doc;
}

// A missing or non-string "object" gives an empty string, which matches no kind, so the entry is
// skipped. Callers pass only JSON objects.
std::string kindOf(const Json& object) {
    auto it = object.find("object");
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Result<Json> response = readBoundedJson(text, kStripeJsonLimits);
    if (!response || !response.value().is_object()) return 0;
    auto list = response.value().find("data");
    if (list == response.value().end() || !list->is_array()) return 0;

    StripeSnapshot snapshot;
    std::vector<std::string> notes;
    std::set<std::string> disputed;
    // Disputes are gathered in a pass of their own because a charge may stand before its dispute
    // in the list: for [charge ch_1, dispute of ch_1] the set must hold ch_1 before the charge is
    // mapped.
    for (const Json& object : *list) {
        if (!object.is_object()) continue;
        const std::string kind = kindOf(object);
        if (kind == "dispute") {
            // The key is checked first because operator[] on a const Json requires it to exist.
            if (object.contains("charge") && object["charge"].is_string())
                disputed.insert(object["charge"].get<std::string>());
        }
    }
    for (const Json& object : *list) {
        if (!object.is_object()) continue;
        const std::string kind = kindOf(object);
        if (kind == "subscription") {
            // A subscription that maps to nothing is left out of the snapshot.
            if (auto sub = mapSubscription(object, "USD", notes)) snapshot.subs.push_back(*sub);
        } else if (kind == "charge") {
            // Without disputes the mapper gets a null pointer instead of an empty set.
            if (auto charge =
                    mapCharge(object, "USD", notes, disputed.empty() ? nullptr : &disputed))
                snapshot.charges.push_back(*charge);
        }
    }

    // A fixed time in milliseconds, in December 2025, so that an input gives the same result on
    // each run.
    const double now = 1.765e12;
    DataDocument doc = startingDocument();
    (void)mergeStripeSnapshot(doc, snapshot, {}, {}, now);
    // Strings from the input may hold invalid UTF-8, on which the default dump throws; replace
    // writes a substitute character.
    const std::string once = toJson(doc).dump(-1, ' ', false, Json::error_handler_t::replace);
    (void)trayTitle(doc, now);
    // Merges into the document the first merge has already changed, so records created then must
    // now be recognised.
    const SyncSummary second = mergeStripeSnapshot(doc, snapshot, {}, {}, now);
    if (second.created != 0) __builtin_trap();  // a second merge creates nothing new
    (void)once;
    return 0;
}
