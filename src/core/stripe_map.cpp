/*
 * Maps Stripe's JSON for subscriptions and charges to plain candidates, or to nullopt with, in
 * some cases, a note that says why. Both mappers read through the small field readers at the top,
 * so an unusable value falls back to a default or ends the mapping. A subscription passes checks
 * of status, currency, price, coupon and dates in that order, and the name is found early because
 * the notes begin with it. Amounts are divided by stripeUnitsPer to give major units, and Unix
 * seconds become local dates.
 */
#include "core/stripe_map.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/dates.hpp"

namespace brightfold {
namespace {

// Field readers that treat null, absent and wrongly typed values alike.
const Json* field(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> text(const Json& obj, const char* key) {
    const Json* v = field(obj, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

// A text that is present and not empty.
std::optional<std::string> nonEmpty(const Json& obj, const char* key) {
    auto t = text(obj, key);
    if (t && !t->empty()) return t;
    return std::nullopt;
}

std::optional<double> number(const Json& obj, const char* key) {
    const Json* v = field(obj, key);
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

bool flag(const Json& obj, const char* key) {
    const Json* v = field(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::string upper(std::string s) {
    // The parameter is unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Case is ignored because Stripe sends codes in lower case: "usd" must match an app currency of
// "USD".
bool sameCurrency(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The customer's id, whether it came as an id text or expanded.
std::optional<std::string> customerId(const Json& obj) {
    const Json* c = field(obj, "customer");
    if (!c) return std::nullopt;
    if (c->is_string()) return c->get<std::string>();
    // A value that is neither text nor an object with a text id gives nullopt.
    return text(*c, "id");
}

// Only an exact match gets a cadence: 3 months is quarterly, while 2 weeks or 6 months give
// nullopt, and mapSubscription then converts the price to a monthly amount.
std::optional<std::string> cadenceOf(const std::string& interval, double count) {
    if (count == 1) {
        if (interval == "day") return "daily";
        if (interval == "week") return "weekly";
        if (interval == "month") return "monthly";
        if (interval == "year") return "yearly";
    }
    if (interval == "month" && count == 3) return "quarterly";
    return std::nullopt;
}

// Months per one price interval, or nullopt for an unknown interval.
std::optional<double> monthlyFactor(const std::string& interval, double count) {
    // The result is multiplied with a price to get its monthly amount: 1200 a year gives 1200 / 12
    // = 100, and 10 every 2 weeks gives 10 * 52 / 12 / 2, about 21.67. A count of zero is refused
    // here, before it can be a divisor.
    if (!(count > 0)) return std::nullopt;
    if (interval == "day") return 365.0 / 12.0 / count;
    if (interval == "week") return 52.0 / 12.0 / count;
    if (interval == "month") return 1.0 / count;
    if (interval == "year") return 1.0 / (12.0 * count);
    return std::nullopt;
}

// A fixed-price recurring item: its unit amount, quantity and interval.
struct FixedItem {
    // In Stripe's API units, such as cents; mapSubscription does the division.
    double unitAmount;
    double quantity;
    std::string interval;
    // Intervals per billing period: 3 with "month" means every three months.
    double count;
};

// Usage-based items drop out here, as they have no numeric unit_amount. A missing quantity or
// interval count is taken as 1, but a quantity of 0 stays 0.
std::optional<FixedItem> fixedItem(const Json& item) {
    const Json* price = field(item, "price");
    if (!price) return std::nullopt;
    const Json* recurring = field(*price, "recurring");
    auto unit = number(*price, "unit_amount");
    if (!recurring || !unit) return std::nullopt;
    auto interval = text(*recurring, "interval");
    if (!interval) return std::nullopt;
    return FixedItem{*unit, number(item, "quantity").value_or(1), *interval,
                     number(*recurring, "interval_count").value_or(1)};
}

}  // namespace

double roundCents(double amount) { return std::floor(amount * 100 + 0.5) / 100; }

double stripeUnitsPer(std::string_view currency) {
    static constexpr std::string_view kZeroDecimal[] = {"BIF", "CLP", "DJF", "GNF", "JPY", "KMF",
                                                        "KRW", "MGA", "PYG", "RWF", "UGX", "VND",
                                                        "VUV", "XAF", "XOF", "XPF"};
    static constexpr std::string_view kThreeDecimal[] = {"BHD", "JOD", "KWD", "OMR", "TND"};
    const std::string code = upper(std::string(currency));
    for (std::string_view c : kZeroDecimal)
        if (code == c) return 1;
    for (std::string_view c : kThreeDecimal)
        if (code == c) return 1000;
    return 100;
}

// Stripe counts seconds and localDateString is given milliseconds.
std::string stripeLocalDate(double unixSeconds) { return localDateString(unixSeconds * 1000.0); }

std::optional<SubscriptionCandidate> mapSubscription(const Json& sub,
                                                     const std::string& appCurrency,
                                                     std::vector<std::string>& notes) {
    const std::string status = text(sub, "status").value_or("");
    // These states are dropped without a note. A missing status reads as empty text and passes on.
    if (status == "incomplete" || status == "incomplete_expired" || status == "unpaid")
        return std::nullopt;
    const std::string id = text(sub, "id").value_or("");

    // Name: the expanded customer, then the description, then the id.
    std::optional<std::string> name;
    const Json* customer = field(sub, "customer");
    // A customer that came as a bare id or is flagged deleted supplies no name, so the later
    // choices apply.
    if (customer && customer->is_object() && !flag(*customer, "deleted")) {
        name = nonEmpty(*customer, "name");
        if (!name) name = nonEmpty(*customer, "email");
    }
    if (!name) name = nonEmpty(sub, "description");
    if (!name) name = "Stripe " + id;

    // A subscription without a currency is taken to be in the app currency, and the unit lookup
    // below assumes the same.
    if (auto cur = text(sub, "currency"); cur && !sameCurrency(*cur, appCurrency)) {
        notes.push_back(*name + ": " + upper(*cur) + " subscription (app currency is " +
                        appCurrency + ")");
        return std::nullopt;
    }

    // Amount and cadence, in the subscription's currency.
    const double unitsPer = stripeUnitsPer(text(sub, "currency").value_or(appCurrency));
    // Stays empty when there is no items.data array; nothing is counted then, and the subscription
    // is dropped with the metered note.
    std::vector<Json> items;
    if (const Json* its = field(sub, "items")) {
        if (const Json* data = field(*its, "data"); data && data->is_array())
            items.assign(data->begin(), data->end());
    }
    double amount = 0;
    std::string cadence;
    std::optional<FixedItem> single = items.size() == 1 ? fixedItem(items[0]) : std::nullopt;
    std::optional<std::string> singleCadence =
        single ? cadenceOf(single->interval, single->count) : std::nullopt;
    // A lone fixed item with a matching cadence keeps its own rate: 2500 cents times 2 seats is
    // 50.00 per period.
    if (single && singleCadence) {
        amount = single->unitAmount * single->quantity / unitsPer;
        cadence = *singleCadence;
    } else {
        // Any other set of items is folded into one monthly amount: 1200.00 a year plus 10.00 a
        // month gives 100 + 10 = 110.00. Rounding waits for the full sum so that errors of single
        // items do not add up.
        double sum = 0;
        std::size_t counted = 0;
        for (const Json& item : items) {
            auto fixed = fixedItem(item);
            if (!fixed) continue;
            auto factor = monthlyFactor(fixed->interval, fixed->count);
            // An unknown interval leaves the item uncounted, so it falls under the same notes as a
            // metered one.
            if (!factor) continue;
            sum += fixed->unitAmount * fixed->quantity / unitsPer * *factor;
            ++counted;
        }
        if (counted == 0) {
            notes.push_back(*name + ": metered/usage-based pricing (no fixed amount)");
            return std::nullopt;
        }
        if (counted < items.size())
            notes.push_back(*name + ": metered items ignored (fixed-price items imported)");
        amount = roundCents(sum);
        cadence = "monthly";
    }

    // Discount: only a valid forever percent-off coupon changes the amount.
    if (const Json* discount = field(sub, "discount")) {
        const Json* coupon = field(*discount, "coupon");
        // A coupon that is no longer valid is passed over without a note.
        if (coupon && flag(*coupon, "valid")) {
            auto percent = number(*coupon, "percent_off");
            if (text(*coupon, "duration").value_or("") == "forever" && percent && *percent != 0) {
                // 30 % off 49.99 gives 34.993, rounded to 34.99.
                amount = roundCents(amount * (1 - *percent / 100.0));
            } else {
                std::string label =
                    nonEmpty(*coupon, "name").value_or(text(*coupon, "id").value_or(""));
                notes.push_back(*name + ": coupon \"" + label +
                                "\" ignored (only forever %-off coupons apply)");
            }
        }
    }
    // Tested after the discount, so a 100 % coupon drops the subscription just as a free price
    // does.
    if (!(amount > 0)) return std::nullopt;

    std::optional<double> end;
    // A canceled subscription has a past end; for other states only a scheduled cancellation gives
    // one.
    if (status == "canceled") {
        end = number(sub, "ended_at");
        if (!end) end = number(sub, "canceled_at");
    } else {
        end = number(sub, "cancel_at");
    }

    auto startDate = number(sub, "start_date");
    auto trialEnd = number(sub, "trial_end");
    std::optional<double> start = startDate;
    // Income counts from the end of a trial, since nothing is paid during it. A trial that ended
    // before start_date changes nothing.
    if (trialEnd && (!startDate || *trialEnd > *startDate)) start = trialEnd;
    if (!start) start = number(sub, "created");

    SubscriptionCandidate c;
    c.stripeId = id;
    c.customerId = customerId(sub);
    c.name = *name;
    c.amount = amount;
    c.cadence = cadence;
    c.since = start ? stripeLocalDate(*start) : std::string();
    if (end) c.until = stripeLocalDate(*end);
    // Stripe can keep the status "active" while collection is paused, so the pause object is
    // checked as well.
    c.active = status != "paused" && field(sub, "pause_collection") == nullptr;
    auto periodStart = number(sub, "current_period_start");
    // The merge dates a rate change with this; without a period start the income's own start
    // stands in.
    c.periodStart = periodStart ? stripeLocalDate(*periodStart) : c.since;
    return c;
}

std::optional<ChargeCandidate> mapCharge(const Json& charge, const std::string& appCurrency,
                                         std::vector<std::string>& notes,
                                         const std::set<std::string>* disputed) {
    if (!flag(charge, "paid")) return std::nullopt;
    // Invoiced charges: subscription revenue is already MRR, and an invoice
    // that is only an id cannot be told apart, so it is left out too.
    if (const Json* invoice = field(charge, "invoice")) {
        // An expanded invoice without a subscription is a one-off payment and goes on.
        if (!invoice->is_object() || field(*invoice, "subscription")) return std::nullopt;
    }
    const std::string id = text(charge, "id").value_or("");
    const std::string currency = text(charge, "currency").value_or("");
    if (!sameCurrency(currency, appCurrency)) {
        notes.push_back("Charge " + id + ": " + upper(currency) + " (app currency is " +
                        appCurrency + ")");
        return std::nullopt;
    }
    // A partial refund only lowers the amount: 5000 - 1500 cents gives 35.00.
    const double net =
        (number(charge, "amount").value_or(0) - number(charge, "amount_refunded").value_or(0)) /
        stripeUnitsPer(currency);
    // A given set replaces the charge's own flag entirely; the two are not combined.
    const bool isDisputed = disputed ? disputed->count(id) > 0 : flag(charge, "disputed");
    const std::string date = stripeLocalDate(number(charge, "created").value_or(0));

    ChargeCandidate c;
    c.stripeId = id;
    c.date = date;
    // Must come before the test of the net amount: a fully refunded charge has a net of 0 and
    // would return nullopt, leaving its earlier payment in the document. The merge needs only the
    // id to remove it.
    if (flag(charge, "refunded") || isDisputed) {
        c.voided = true;
        return c;
    }
    if (!(net > 0)) return std::nullopt;
    // A charge that is authorized but not captured has brought in no money. A missing flag counts
    // as captured.
    if (const Json* captured = field(charge, "captured");
        captured && captured->is_boolean() && !captured->get<bool>())
        return std::nullopt;
    c.customerId = customerId(charge);
    c.amount = roundCents(net);
    c.note = text(charge, "description").value_or("");
    return c;
}

}  // namespace brightfold
