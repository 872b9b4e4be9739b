// Reading a Stripe account through the relay: pagination and its limit, the
// snapshot of the fixture account, the invoice-permission retry, the payment
// window with refunds of older charges, and the failures that end a fetch.
#include "app/stripe/stripe_fetch.hpp"

#include <gtest/gtest.h>

#include "adapters/stripe/curl_relay.hpp"
#include "app/stripe/stripe_error.hpp"
#include "stripe_test_support.hpp"

namespace brightfold {
namespace {

using testing::FakeStripe;

// Runs the fetch code against a local fake server through the real curl client, so the recorded
// requests show the exact order and encoding sent over HTTP.
class FetchTest : public ::testing::Test {
protected:
    // The server has to run before the client is built, since the client takes its base address.
    // ASSERT is used because nothing after a failed step could work.
    void SetUp() override {
        ASSERT_GT(fake.start(), 0);
        fake.loadDirectory(testing::fixturesDir("basic"));
        ASSERT_TRUE(keys->store(testing::kTestKey));
        client = std::make_unique<CurlStripeClient>(*keys, fake.base(), CurlRelayOptions{});
        // The fetch functions know only this callback. It looks up client through this at call
        // time, so it must not be called after the fixture is gone.
        get = [this](const std::string& path, const StripeQuery& q) {
            return client->get(path, q);
        };
    }
    // Lists the requests in the order the server received them, with the query kept in its
    // percent-encoded form. The question mark is added only when there is a query.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : fake.requests())
            out.push_back(r.path + (r.query.empty() ? "" : "?" + r.query));
        return out;
    }

    FakeStripe fake;
    // Declared before the client, which is built on *keys, so the store is destroyed after it.
    std::unique_ptr<KeyStore> keys = makeMemoryKeyStore();
    std::unique_ptr<CurlStripeClient> client;
    StripeGet get;
};

TEST_F(FetchTest, PaginatesUpToThirtyPages) {
    // One more than the limit holds: 30 pages of 100 give 3000, so sub_03001 is left out and the
    // fetch still succeeds.
    fake.generate(3001, 0);
    auto subs = fetchAllPages(get, "subscriptions", {{"status", "all"}});
    ASSERT_TRUE(subs) << subs.error();
    ASSERT_EQ(subs.value().size(), 3000u);
    EXPECT_EQ(subs.value().front()["id"], "sub_00001");
    EXPECT_EQ(subs.value().back()["id"], "sub_03000");
    auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 30u);
    EXPECT_EQ(seen[0].query, "status=all&limit=100");
    // The cursor is the id of the last item on the page before, here item 100. The caller's own
    // parameters are repeated on the following page, or the filter would be lost.
    EXPECT_EQ(seen[1].query, "status=all&limit=100&starting_after=sub_00100");

    fake.generate(0, 0);
    EXPECT_TRUE(fetchAllPages(get, "subscriptions", {}).value().empty());

    // Without a key the failure has the form of an HTTP 401, so callers treat it like a refused
    // key.
    ASSERT_TRUE(keys->clear());
    EXPECT_EQ(stripeReplyText(fetchAllPages(get, "subscriptions", {}).failure()),
              "401|Stripe is not connected");
}

TEST_F(FetchTest, FirstSnapshotOfTheFixtureAccount) {
    auto snap = fetchStripeSnapshot(get, "USD", std::nullopt);
    ASSERT_TRUE(snap) << snap.error();
    const StripeSnapshot& s = snap.value();

    std::vector<std::string> subIds;
    for (const auto& c : s.subs) subIds.push_back(c.stripeId);
    EXPECT_EQ(subIds, (std::vector<std::string>{"sub_acme", "sub_bea", "sub_pat", "sub_old",
                                                "sub_paused"}));
    EXPECT_EQ(s.subs[0].name, "Acme Studio");
    EXPECT_DOUBLE_EQ(s.subs[0].amount, 60);
    EXPECT_EQ(s.subs[1].name, "bea@example.com");
    EXPECT_DOUBLE_EQ(s.subs[1].amount, 90);
    EXPECT_EQ(s.subs[1].cadence, "yearly");
    EXPECT_EQ(s.subs[1].since, "2025-03-05");
    EXPECT_EQ(s.subs[2].cadence, "quarterly");
    EXPECT_EQ(s.subs[2].until, "2026-03-31");
    EXPECT_EQ(s.subs[3].name, "Old retainer");
    EXPECT_EQ(s.subs[3].until, "2025-06-10");
    EXPECT_FALSE(s.subs[4].active);

    std::vector<std::string> chargeIds;
    // Joins the id and the voided flag so that one comparison covers both. Refunded and disputed
    // charges stay in the list, marked, instead of being dropped.
    for (const auto& c : s.charges) chargeIds.push_back(c.stripeId + (c.voided ? " void" : ""));
    EXPECT_EQ(chargeIds,
              (std::vector<std::string>{"ch_direct", "ch_oneoff", "ch_partial", "ch_refunded void",
                                        "ch_disputed void", "ch_won"}));
    // Notes on subscriptions come before notes on charges. A note does not always mean the whole
    // record was left out: sub_pat and sub_paused are both imported, only without the coupon or
    // the metered items.
    EXPECT_EQ(s.skipped,
              (std::vector<std::string>{
                  "Pat Doe: coupon \"Launch promo\" ignored (only forever %-off coupons apply)",
                  "API usage: metered/usage-based pricing (no fixed amount)",
                  "Pat Doe: EUR subscription (app currency is USD)",
                  "Stripe sub_paused: metered items ignored (fixed-price items imported)",
                  "Charge ch_gbp: GBP (app currency is USD)"}));
    // No window on a first fetch: no refunds list; every charge was listed.
    EXPECT_EQ(paths(), (std::vector<std::string>{
                           "subscriptions?status=all&expand%5B%5D=data.customer&limit=100",
                           "charges?expand%5B%5D=data.invoice&limit=100", "disputes?limit=100"}));
}

TEST_F(FetchTest, RetriesWithoutInvoicesWhenRefused) {
    fake.deny("charges:expand");
    auto snap = fetchStripeSnapshot(get, "USD", std::nullopt);
    ASSERT_TRUE(snap) << snap.error();
    ASSERT_FALSE(snap.value().skipped.empty());
    // The note comes first, ahead of those about single records.
    EXPECT_EQ(snap.value().skipped[0], kInvoiceAccessNote);
    for (const auto& c : snap.value().charges) {
        EXPECT_NE(c.stripeId, "ch_oneoff");  // invoiced: cannot be told apart any more
        EXPECT_NE(c.stripeId, "ch_subinv");
    }
    auto p = paths();
    // A fatal check, because the lines below index into the list. Entry 1 is the refused request
    // and entry 2 the same list asked for again without the invoices.
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[1], "charges?expand%5B%5D=data.invoice&limit=100");
    EXPECT_EQ(p[2], "charges?limit=100");
}

TEST_F(FetchTest, WindowRefundsAndDisputeLookups) {
    // Every fixture charge is older than the window; one was refunded just now.
    fake.loadDirectory(testing::fixturesDir("changed"));
    // The fetch asks from one day earlier than this: 1767225600 - 86400 = 1767139200, the value in
    // the charges and refunds queries below.
    const std::string since = "2026-01-01T00:00:00.000Z";  // 1767225600
    auto snap = fetchStripeSnapshot(get, "USD", since);
    ASSERT_TRUE(snap) << snap.error();
    auto p = paths();
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[1], "charges?expand%5B%5D=data.invoice&created%5Bgte%5D=1767139200&limit=100");
    EXPECT_EQ(p[2], "refunds?created%5Bgte%5D=1767139200&limit=100");
    // Disputes are listed without a time limit, so one on an old charge is still seen.
    EXPECT_EQ(p[3], "disputes?limit=100");
    // The charge refunded inside the window, then the charge under an open
    // dispute, each looked up with its invoice.
    EXPECT_EQ(p[4], "charges/ch_direct?expand%5B%5D=invoice");
    EXPECT_EQ(p[5], "charges/ch_disputed?expand%5B%5D=invoice");

    std::vector<std::string> voided;
    for (const auto& c : snap.value().charges)
        if (c.voided) voided.push_back(c.stripeId);
    EXPECT_EQ(voided, (std::vector<std::string>{"ch_direct", "ch_disputed"}));
}

TEST_F(FetchTest, FailuresThatEndOrDoNotEndTheFetch) {
    // Refunds and disputes are optional: without disputes the charge's own
    // flag counts.
    fake.deny("disputes");
    fake.deny("refunds");
    // The start time matters here: refunds are requested only when there is a window, so without
    // it that refusal would go untested.
    auto tolerant = fetchStripeSnapshot(get, "USD", "2026-01-01T00:00:00.000Z");
    ASSERT_TRUE(tolerant) << tolerant.error();

    fake.deny("");
    // The dispute names a charge that no list contains, so it is looked up by id. Unlike a refused
    // disputes list, a failed lookup ends the whole fetch.
    fake.setList("disputes", Json::parse(R"([{"id":"dp_9","charge":"ch_gone","status":"lost"}])"));
    EXPECT_EQ(stripeReplyText(fetchStripeSnapshot(get, "USD", std::nullopt).failure()),
              "404|No such charge: 'ch_gone'");

    fake.deny("subscriptions");
    // Subscriptions are required, so the refusal is passed on with its own code.
    EXPECT_EQ(fetchStripeSnapshot(get, "USD", std::nullopt).failure().code, 403);

    fake.deny("");
    // Only the server's key changes; the client goes on sending the stored one and is rejected.
    fake.setKey("rk_test_another");
    EXPECT_EQ(fetchStripeSnapshot(get, "USD", std::nullopt).failure().code, 401);
}

}  // namespace
}  // namespace brightfold
