// Subscription and charge mapping: amounts, cadences, coupons, dates, names
// and the notes for what cannot be imported.
#include "core/stripe_map.hpp"

#include <gtest/gtest.h>

namespace brightfold {
namespace {

// Noon leaves about twelve hours either way, so turning the stamp into a local calendar day still
// gives the same date. Midnight would slip to the previous day in zones west of UTC.
constexpr double kJan15 = 1736942400;  // 2025-01-15 12:00 UTC, the same day in every tested zone
// The remaining stamps are noon UTC as well, on 2025-03-05, 2025-06-10 and 2025-12-01, which are
// the date strings the expectations spell out.
constexpr double kMar05 = 1741176000;
constexpr double kJun10 = 1749556800;
constexpr double kDec01 = 1764590400;

// Builds one subscription item. A null unitAmount stands for a metered price with no fixed amount,
// and a null quantity drops that key altogether.
Json item(Json unitAmount, const std::string& interval, int count = 1, Json quantity = 1) {
    Json i = {{"object", "subscription_item"},
              {"price",
               {{"unit_amount", unitAmount},
                {"recurring", {{"interval", interval}, {"interval_count", count}}}}}};
    // Leaving the key out, rather than storing null, tests an absent quantity. The weekly case
    // relies on it: 700 with no quantity must map to 7, so a missing quantity counts as one.
    if (!quantity.is_null()) i["quantity"] = quantity;
    return i;
}

// Builds an active USD subscription for customer Acme, which is why the expected notes begin with
// "Acme:". Keys in extra are laid over these defaults.
Json subscription(Json items, Json extra = Json::object()) {
    Json s = {{"id", "sub_1"},
              {"status", "active"},
              {"customer",
               {{"id", "cus_1"}, {"object", "customer"}, {"name", "Acme"}, {"email", "a@x.test"}}},
              {"currency", "usd"},
              {"start_date", kJan15},
              {"current_period_start", kDec01},
              {"items", {{"object", "list"}, {"data", items}}}};
    // The overlay is shallow: a key in extra replaces the whole default value. Passing a customer
    // with just an id therefore removes Acme's name and email too.
    for (auto& [k, v] : extra.items()) s[k] = v;
    return s;
}

// Prices inside items are in the smallest currency unit, while amount is the expected total in
// whole units for one cadence period.
struct AmountCase {
    const char* label;
    Json items;
    double amount;
    const char* cadence;
};

TEST(StripeMapSubscription, AmountAndCadence) {
    // Intervals with no cadence of their own are converted to monthly: 60000 every 6 months is 600
    // / 6 = 100, and 10.00 every 2 weeks is 10 * 52 / 2 / 12 = 21.67 after rounding to cents.
    // Three months maps straight to quarterly. Items with different intervals are brought to
    // monthly and summed, so 10 + 120 / 12 = 20.
    const AmountCase cases[] = {
        {"2,000 x 3 monthly", Json::array({item(2000, "month", 1, 3)}), 60, "monthly"},
        {"every 3 months", Json::array({item(15000, "month", 3)}), 150, "quarterly"},
        {"every 6 months", Json::array({item(60000, "month", 6)}), 100, "monthly"},
        {"every 2 weeks at 10.00", Json::array({item(1000, "week", 2)}), 21.67, "monthly"},
        {"daily", Json::array({item(500, "day")}), 5, "daily"},
        {"weekly, no quantity", Json::array({item(700, "week", 1, nullptr)}), 7, "weekly"},
        {"yearly", Json::array({item(12000, "year")}), 120, "yearly"},
        {"10/month + 120/year", Json::array({item(1000, "month"), item(12000, "year")}), 20,
         "monthly"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        auto mapped = mapSubscription(subscription(c.items), "USD", notes);
        // ASSERT leaves the test function at once, which keeps the lines below from dereferencing
        // an empty optional. It also means that later cases do not run after such a failure.
        ASSERT_TRUE(mapped) << c.label;
        EXPECT_DOUBLE_EQ(mapped->amount, c.amount) << c.label;
        EXPECT_EQ(mapped->cadence, c.cadence) << c.label;
        // Converting a cadence is not reported, so even the approximated two-week price must leave
        // no note.
        EXPECT_TRUE(notes.empty()) << c.label;
    }
}

TEST(StripeMapSubscription, MeteredItems) {
    std::vector<std::string> notes;
    // The null price is skipped and the 1000 item still counts, giving 10. The note tells the user
    // that the total is incomplete.
    auto mixed = mapSubscription(
        subscription(Json::array({item(1000, "month"), item(nullptr, "month")})), "USD", notes);
    ASSERT_TRUE(mixed);
    EXPECT_DOUBLE_EQ(mixed->amount, 10);
    EXPECT_EQ(notes,
              std::vector<std::string>{"Acme: metered items ignored (fixed-price items imported)"});

    // The comparisons take the whole vector, so the earlier note has to go before the next call.
    notes.clear();
    EXPECT_FALSE(
        mapSubscription(subscription(Json::array({item(nullptr, "month")})), "USD", notes));
    EXPECT_EQ(notes,
              std::vector<std::string>{"Acme: metered/usage-based pricing (no fixed amount)"});

    notes.clear();
    // An empty item list ends like a purely metered one: there is no fixed price to import, and
    // the same note explains it.
    EXPECT_FALSE(mapSubscription(subscription(Json::array()), "USD", notes));
    EXPECT_EQ(notes,
              std::vector<std::string>{"Acme: metered/usage-based pricing (no fixed amount)"});
}

TEST(StripeMapSubscription, Coupons) {
    // The base price is 4000, so an amount of 40 in the cases below means that the coupon had no
    // effect.
    auto withCoupon = [](Json coupon) {
        return subscription(Json::array({item(4000, "month")}),
                            {{"discount", {{"coupon", coupon}}}});
    };
    // An empty amount means the subscription must not be mapped at all. 25% off forever gives 40 *
    // 0.75 = 30, while 100% off leaves nothing to import and drops the subscription without a
    // note. A coupon that is not valid is ignored silently, even with a limited duration that
    // would otherwise earn a note. Notes use the coupon's name and fall back to its id when the
    // name is null.
    struct Case {
        const char* label;
        Json coupon;
        std::optional<double> amount;
        std::vector<std::string> notes;
    } cases[] = {
        {"25% forever",
         {{"id", "Q"}, {"valid", true}, {"duration", "forever"}, {"percent_off", 25}},
         30,
         {}},
        {"limited duration",
         {{"id", "LAUNCH"},
          {"name", "Launch"},
          {"valid", true},
          {"duration", "repeating"},
          {"percent_off", 20}},
         40,
         {"Acme: coupon \"Launch\" ignored (only forever %-off coupons apply)"}},
        {"amount off, no name",
         {{"id", "FIVE"},
          {"name", nullptr},
          {"valid", true},
          {"duration", "forever"},
          {"amount_off", 500}},
         40,
         {"Acme: coupon \"FIVE\" ignored (only forever %-off coupons apply)"}},
        {"100% forever",
         {{"id", "FREE"}, {"valid", true}, {"duration", "forever"}, {"percent_off", 100}},
         std::nullopt,
         {}},
        {"invalid",
         {{"id", "OLD"}, {"valid", false}, {"duration", "once"}, {"percent_off", 50}},
         40,
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        auto mapped = mapSubscription(withCoupon(c.coupon), "USD", notes);
        EXPECT_EQ(mapped.has_value(), c.amount.has_value()) << c.label;
        // EXPECT does not stop the test, so both optionals are checked again before they are
        // dereferenced.
        if (mapped && c.amount) {
            EXPECT_DOUBLE_EQ(mapped->amount, *c.amount) << c.label;
        }
        EXPECT_EQ(notes, c.notes) << c.label;
    }
}

TEST(StripeMapSubscription, DatesAndState) {
    std::vector<std::string> notes;
    const Json monthly = Json::array({item(1000, "month")});

    auto trial = mapSubscription(
        subscription(monthly, {{"status", "trialing"}, {"trial_end", kMar05}}), "USD", notes);
    ASSERT_TRUE(trial);
    // Income from a trial starts when the trial ends, so trial_end replaces the January
    // start_date. The period start still comes from current_period_start.
    EXPECT_EQ(trial->since, "2025-03-05");
    EXPECT_EQ(trial->periodStart, "2025-12-01");
    EXPECT_FALSE(trial->until);

    // When both stamps are present, ended_at wins over canceled_at, so the end is June 10 and not
    // March 5. The next case shows canceled_at used as the fallback.
    auto canceled = mapSubscription(
        subscription(monthly,
                     {{"status", "canceled"}, {"ended_at", kJun10}, {"canceled_at", kMar05}}),
        "USD", notes);
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->until, "2025-06-10");
    auto canceledNoEnd = mapSubscription(
        subscription(monthly, {{"status", "canceled"}, {"canceled_at", kMar05}}), "USD", notes);
    EXPECT_EQ(canceledNoEnd->until, "2025-03-05");
    // A planned cancellation sets the end date while the subscription stays active.
    auto scheduled = mapSubscription(subscription(monthly, {{"cancel_at", kJun10}}), "USD", notes);
    EXPECT_EQ(scheduled->until, "2025-06-10");
    EXPECT_TRUE(scheduled->active);
    EXPECT_EQ(scheduled->since, "2025-01-15");

    // A pause, whether through pause_collection or the paused status, still yields a candidate,
    // but an inactive one.
    auto paused = mapSubscription(
        subscription(monthly, {{"pause_collection", {{"behavior", "void"}}}}), "USD", notes);
    EXPECT_FALSE(paused->active);
    EXPECT_FALSE(
        mapSubscription(subscription(monthly, {{"status", "paused"}}), "USD", notes)->active);

    // The builder sets current_period_start by default, so it has to be erased to reach the
    // fallback, which is the start date of 2025-01-15.
    auto noPeriod = subscription(monthly);
    noPeriod.erase("current_period_start");
    EXPECT_EQ(mapSubscription(noPeriod, "USD", notes)->periodStart, "2025-01-15");

    // These statuses are dropped without a note, as the empty check on the shared vector below
    // confirms.
    for (const char* status : {"incomplete", "incomplete_expired", "unpaid"})
        EXPECT_FALSE(mapSubscription(subscription(monthly, {{"status", status}}), "USD", notes))
            << status;
    EXPECT_TRUE(notes.empty());
}

TEST(StripeMapSubscription, NamesAndCurrency) {
    const Json monthly = Json::array({item(1000, "month")});
    std::vector<std::string> notes;
    // The name is taken from the customer's name, then the email, then the subscription's
    // description, and at last "Stripe " plus the subscription id. The customer id is read from an
    // object, even a deleted one, or from a plain string, and stays empty for a null customer.
    struct Case {
        Json extra;
        const char* name;
        std::optional<std::string> customerId;
    } cases[] = {
        {{{"customer", {{"id", "cus_2"}, {"name", nullptr}, {"email", "bea@x.test"}}}},
         "bea@x.test",
         "cus_2"},
        {{{"customer", {{"id", "cus_3"}, {"deleted", true}}}, {"description", "Old retainer"}},
         "Old retainer",
         "cus_3"},
        {{{"customer", "cus_4"}, {"description", "Plain id"}}, "Plain id", "cus_4"},
        {{{"customer", nullptr}, {"description", nullptr}}, "Stripe sub_1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto mapped = mapSubscription(subscription(monthly, c.extra), "USD", notes);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(mapped->name, c.name);
        EXPECT_EQ(mapped->customerId, c.customerId);
    }
    // Currency codes are compared without regard to case, here with both sides differing from the
    // usual form. A real mismatch drops the subscription, and its note prints the code in
    // capitals.
    EXPECT_TRUE(mapSubscription(subscription(monthly, {{"currency", "USD"}}), "usd", notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_FALSE(mapSubscription(subscription(monthly, {{"currency", "eur"}}), "USD", notes));
    EXPECT_EQ(notes, std::vector<std::string>{"Acme: EUR subscription (app currency is USD)"});
}

// Builds a paid, captured one-off charge of 100.00 USD with no invoice. As with subscription(),
// extra replaces whole top-level values.
Json charge(Json extra = Json::object()) {
    Json c = {{"id", "ch_1"},         {"paid", true},          {"captured", true},
              {"refunded", false},    {"disputed", false},     {"amount", 10000},
              {"amount_refunded", 0}, {"currency", "usd"},     {"created", kDec01},
              {"customer", "cus_1"},  {"description", "Logo"}, {"invoice", nullptr}};
    for (auto& [k, v] : extra.items()) c[k] = v;
    return c;
}

// Amounts come in the currency's smallest unit: a JPY price of 1,500 is
// ¥1,500, a KWD price of 12,500 is 12.500 KWD.
TEST(StripeMapSubscription, AmountsInEachCurrencysUnits) {
    // ISK and HUF divide by 100 just as USD does, so 150000 ISK becomes 1500, whereas KRW and XOF
    // pass through unchanged.
    const struct {
        const char* currency;
        // Being a double, this reaches the mappers as a floating-point JSON number, while the
        // other tests pass integers. Both forms must be read.
        double unitAmount;
        double amount;
    } cases[] = {{"jpy", 1500, 1500}, {"KRW", 9900, 9900},   {"xof", 5000, 5000},
                 {"usd", 1500, 15},   {"isk", 150000, 1500}, {"huf", 299000, 2990},
                 {"kwd", 12500, 12.5}};
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        const std::string app = c.currency;
        auto mapped = mapSubscription(
            subscription(Json::array({item(c.unitAmount, "month")}), {{"currency", c.currency}}),
            app, notes);
        ASSERT_TRUE(mapped) << c.currency;
        EXPECT_DOUBLE_EQ(mapped->amount, c.amount) << c.currency;
        // The charge goes through the same figures as the subscription price, so the two mappers
        // must agree on each currency's unit.
        auto paid = mapCharge(charge({{"currency", c.currency}, {"amount", c.unitAmount}}), app,
                              notes, nullptr);
        ASSERT_TRUE(paid) << c.currency;
        EXPECT_DOUBLE_EQ(paid->amount, c.amount) << c.currency;
    }
}

TEST(StripeMapCharge, ImportsAndDrops) {
    std::vector<std::string> notes;
    auto plain = mapCharge(charge(), "USD", notes, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->voided);
    EXPECT_DOUBLE_EQ(plain->amount, 100);
    EXPECT_EQ(plain->date, "2025-12-01");
    EXPECT_EQ(plain->customerId, "cus_1");
    EXPECT_EQ(plain->note, "Logo");

    // A partial refund imports the net amount: 10000 - 3000 = 7000, which is 70.
    EXPECT_DOUBLE_EQ(mapCharge(charge({{"amount_refunded", 3000}}), "USD", notes, nullptr)->amount,
                     70);
    // The customer may be an expanded object as well as a plain id, and a null description becomes
    // an empty note.
    auto expandedCustomer = mapCharge(
        charge({{"customer", {{"id", "cus_9"}}}, {"description", nullptr}}), "USD", notes, nullptr);
    EXPECT_EQ(expandedCustomer->customerId, "cus_9");
    EXPECT_EQ(expandedCustomer->note, "");
    // An invoice alone does not exclude a charge; what matters is whether it names a subscription.
    EXPECT_TRUE(mapCharge(charge({{"invoice", {{"id", "in_1"}, {"subscription", nullptr}}}}), "USD",
                          notes, nullptr));

    EXPECT_FALSE(mapCharge(charge({{"paid", false}}), "USD", notes, nullptr));
    EXPECT_FALSE(mapCharge(charge({{"invoice", {{"id", "in_1"}, {"subscription", "sub_1"}}}}),
                           "USD", notes, nullptr));
    // A bare invoice id does not show whether a subscription is behind it, so the charge is
    // dropped as if one were.
    EXPECT_FALSE(mapCharge(charge({{"invoice", "in_1"}}), "USD", notes, nullptr));
    EXPECT_FALSE(mapCharge(charge({{"captured", false}}), "USD", notes, nullptr));
    // With nothing left after refunds but the refunded flag still false, the charge is dropped.
    // With the flag set it becomes a voided candidate instead, as the next test shows.
    EXPECT_FALSE(mapCharge(charge({{"amount_refunded", 10000}}), "USD", notes, nullptr));
    EXPECT_TRUE(notes.empty());

    EXPECT_FALSE(mapCharge(charge({{"currency", "gbp"}}), "USD", notes, nullptr));
    EXPECT_EQ(notes, std::vector<std::string>{"Charge ch_1: GBP (app currency is USD)"});
}

TEST(StripeMapCharge, RefundsAndDisputesVoid) {
    std::vector<std::string> notes;
    // A voided candidate is still returned so that the merge can remove a payment imported
    // earlier. It carries the date, but a zero amount and no customer.
    auto refunded =
        mapCharge(charge({{"refunded", true}, {"amount_refunded", 10000}}), "USD", notes, nullptr);
    ASSERT_TRUE(refunded);
    EXPECT_TRUE(refunded->voided);
    EXPECT_DOUBLE_EQ(refunded->amount, 0);
    EXPECT_FALSE(refunded->customerId);
    EXPECT_EQ(refunded->date, "2025-12-01");

    // Without a dispute list the charge's own flag counts; with one, only
    // listed (open or lost) disputes do, so a won dispute imports again.
    EXPECT_TRUE(mapCharge(charge({{"disputed", true}}), "USD", notes, nullptr)->voided);
    // charge() uses the id ch_1, so the same charge is listed in one set and missing from the
    // other. Passing nullptr means there is no list, which differs from passing an empty one.
    const std::set<std::string> open = {"ch_1"}, none;
    EXPECT_TRUE(mapCharge(charge(), "USD", notes, &open)->voided);
    EXPECT_FALSE(mapCharge(charge({{"disputed", true}}), "USD", notes, &none)->voided);
    EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace brightfold
