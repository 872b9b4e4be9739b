// The libcurl relay against the fake Stripe server on 127.0.0.1: path checks,
// query encoding, headers, the key read per request, error texts, the
// timeout, connection reuse and delivery on the main loop.
#include <gtest/gtest.h>

#include "adapters/stripe/curl_relay.hpp"
#include "app/stripe/stripe_error.hpp"
#include "stripe_test_support.hpp"

namespace brightfold {
namespace {

using testing::FakeStripe;
using testing::kTestKey;

// Fixture for the TEST_F cases: a running fake server with the "basic" fixtures and an in-memory
// key store that already holds kTestKey, both new for each test. A test that changes the server's
// key or clears the store therefore leaves the next test untouched.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to run before any client is built, because get passes fake.base() to the
        // client. A fatal assertion in SetUp also keeps the test body from running, so a failed
        // start is reported once and not as a row of network errors.
        ASSERT_GT(fake.start(), 0);
        fake.loadDirectory(testing::fixturesDir("basic"));
        ASSERT_TRUE(keys->store(kTestKey));
    }
    // Builds a new client for each call, so nothing carries over from one get to the next except
    // the server and the key store. Tests about a series of requests build one client themselves
    // and keep it.
    Result<std::string> get(const std::string& path, const StripeQuery& query = {},
                            CurlRelayOptions options = {}) {
        CurlStripeClient client(*keys, fake.base(), options);
        return client.get(path, query);
    }

    FakeStripe fake;
    std::unique_ptr<KeyStore> keys = makeMemoryKeyStore();
};

TEST(StripeRelayRules, PathChecks) {
    for (const char* ok : {"subscriptions", "charges/ch_123", "", "charges"})
        EXPECT_TRUE(stripePathAllowed(ok)) << ok;
    // Refused are a leading slash, a ".." segment at the start, in the middle or at the end, and
    // anything with a scheme. The empty path in the list above is allowed.
    for (const char* bad :
         {"/charges", "../secret", "charges/../x", "charges/..", "https://evil.test/v1/x", "a://b"})
        EXPECT_FALSE(stripePathAllowed(bad)) << bad;
}

TEST(StripeRelayRules, FormEncodingKeepsOrder) {
    // A space becomes "+", while "&", "=" and "/" inside a value are escaped so that they can't
    // end it. The "é" is two bytes in UTF-8 and gives %C3%A9. Names are escaped as well:
    // "expand[]" turns into expand%5B%5D.
    EXPECT_EQ(formEncode({{"status", "all"}, {"expand[]", "data.customer"}, {"q", "a b&c=d/é"}}),
              "status=all&expand%5B%5D=data.customer&q=a+b%26c%3Dd%2F%C3%A9");
    EXPECT_EQ(formEncode({}), "");
}

TEST(StripeRelayRules, ErrorsForHttpAnswersAndTheirReplyTexts) {
    // The reply text is the code, a bar and the message. A body that isn't JSON, or whose message
    // isn't text (42), falls back to "Stripe returned HTTP" and the status. The message isn't
    // escaped: "a|b" gives "403|a|b", so a reader has to split at the first bar only.
    struct Case {
        int status;
        const char* body;
        const char* reply;
    } cases[] = {
        {404, R"({"error":{"message":"No such charge: 'ch_x'"}})", "404|No such charge: 'ch_x'"},
        {502, "<html>Bad Gateway</html>", "502|Stripe returned HTTP 502"},
        {500, R"({"error":{"message":42}})", "500|Stripe returned HTTP 500"},
        {403, R"({"error":{"message":"a|b"}})", "403|a|b"},
    };
    for (const auto& c : cases) {
        const Error e = stripeHttpError(c.status, c.body);
        EXPECT_EQ(e.kind, ErrorKind::status) << c.body;
        EXPECT_EQ(e.code, c.status) << c.body;
        EXPECT_EQ(stripeReplyText(e), c.reply) << c.body;
    }
    // Errors made without an HTTP answer use the same format. A missing connection carries 401
    // like a refused key, while an invalid path has no code and shows 0.
    EXPECT_EQ(stripeReplyText(fail(ErrorKind::unavailable, "Stripe is not connected", 401)),
              "401|Stripe is not connected");
    EXPECT_EQ(stripeReplyText(fail(ErrorKind::invalid, "invalid path")), "0|invalid path");
}

TEST_F(RelayTest, SendsTheKeyTheVersionAndTheQueryInOrder) {
    auto body =
        get("subscriptions", {{"status", "all"}, {"expand[]", "data.customer"}, {"limit", "1"}});
    ASSERT_TRUE(body) << body.error();
    Json page = Json::parse(body.value());
    EXPECT_EQ(page["data"].size(), 1u);
    EXPECT_TRUE(page["has_more"].get<bool>());
    EXPECT_TRUE(page["data"][0]["customer"].is_object());

    auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "subscriptions");
    // Compared as the raw text the server received, so this covers the encoding and the order of
    // the parameters together.
    EXPECT_EQ(seen[0].query, "status=all&expand%5B%5D=data.customer&limit=1");
    EXPECT_EQ(seen[0].authorization, "Bearer " + kTestKey);
    EXPECT_EQ(seen[0].stripeVersion, "2024-06-20");
}

TEST_F(RelayTest, FailureTexts) {
    EXPECT_EQ(stripeReplyText(get("/charges").failure()), "0|invalid path");
    EXPECT_EQ(get("/charges").failure().kind, ErrorKind::invalid);
    EXPECT_EQ(stripeReplyText(get("charges/../x").failure()), "0|invalid path");
    // Proves that the paths above were refused before anything was sent, and not by an answer from
    // the server.
    EXPECT_TRUE(fake.requests().empty());

    EXPECT_EQ(stripeReplyText(get("charges/ch_nope").failure()), "404|No such charge: 'ch_nope'");
    EXPECT_EQ(stripeReplyText(get("test/html502").failure()), "502|Stripe returned HTTP 502");
    EXPECT_TRUE(get("charges/ch_direct"));

    // The server now expects another key while the store still holds kTestKey, so the next request
    // is sent and answered with 401.
    fake.setKey("rk_test_someOtherKey99999");
    const Error refused = get("subscriptions").failure();
    EXPECT_EQ(refused.kind, ErrorKind::status);
    EXPECT_EQ(refused.code, 401);
    EXPECT_NE(refused.message.find("Invalid API Key provided"), std::string::npos);
    // The message reaches the user interface's reply text, so it must not repeat the full key.
    EXPECT_EQ(refused.message.find(kTestKey), std::string::npos);

    // The server still expects the other key, so a request that was sent would bring "Invalid API
    // Key provided". The different text below shows that the empty store was noticed first.
    ASSERT_TRUE(keys->clear());
    EXPECT_EQ(stripeReplyText(get("subscriptions", {{"limit", "1"}}).failure()),
              "401|Stripe is not connected");
}

TEST_F(RelayTest, KeyringFailureAndTimeout) {
    // A store whose read fails, as opposed to one that reads well and holds no key. The two must
    // stay apart: the failure gives code 0 and the keyring's own text, the empty store gives 401.
    struct BrokenKeys final : KeyStore {
        Status store(const std::string&) override { return fail("no keyring"); }
        Result<std::optional<std::string>> read() override {
            return fail("The name org.freedesktop.secrets was not provided");
        }
        Status clear() override { return fail("no keyring"); }
    } broken;
    CurlStripeClient client(broken, fake.base(), {});
    const Error noKeyring = client.get("subscriptions", {}).failure();
    EXPECT_EQ(stripeReplyText(noKeyring), "0|The name org.freedesktop.secrets was not provided");
    EXPECT_EQ(noKeyring.kind, ErrorKind::unavailable);

    EXPECT_EQ(CurlRelayOptions{}.timeoutMs, 30000);  // the production limit
    CurlRelayOptions quick;
    // The query asks the server for a delay of 1500 ms, five times this limit, so the client gives
    // up long before an answer could come. Code 0 then means that no HTTP status was received.
    quick.timeoutMs = 300;
    auto slow = get("subscriptions", {{"sleep_ms", "1500"}}, quick);
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.failure().code, 0);
    EXPECT_EQ(slow.failure().kind, ErrorKind::network);
    EXPECT_NE(slow.error().find("timed out"), std::string::npos) << slow.error();

    // Nothing is expected to listen on port 1, so the connection itself fails. This has to end as
    // the same kind of error as the timeout.
    CurlStripeClient nobody(*keys, "http://127.0.0.1:1/v1/", {});
    auto refused = nobody.get("subscriptions", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().code, 0) << refused.error();
    EXPECT_EQ(refused.failure().kind, ErrorKind::network) << refused.error();
}

TEST_F(RelayTest, ConnectionReuseWithinASeriesOnly) {
    // Counts the distinct client ports the server saw for three requests: one shared connection
    // gives 1, a new connection for each request gives 3. Clearing the record first keeps the
    // ports of an earlier call out of the count.
    auto ports = [&](bool reuse) {
        fake.clearRequests();
        CurlRelayOptions options;
        options.reuseConnection = reuse;
        CurlStripeClient client(*keys, fake.base(), options);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.get("disputes", {}));
        std::set<int> seen;
        for (const auto& r : fake.requests()) seen.insert(r.remotePort);
        return seen.size();
    };
    EXPECT_EQ(ports(true), 1u);
    EXPECT_EQ(ports(false), 3u);

    // The key is read again for every request of a series.
    CurlStripeClient client(*keys, fake.base(), {});
    // The same client is used before and after the key is cleared. If it kept the key from the
    // first request, the second would succeed.
    EXPECT_TRUE(client.get("disputes", {}));
    ASSERT_TRUE(keys->clear());
    EXPECT_EQ(stripeReplyText(client.get("disputes", {}).failure()), "401|Stripe is not connected");
}

TEST_F(RelayTest, RepliesArriveOnTheMainLoop) {
    // Declared before the relay, so it outlives it. The platform queues posted tasks, and the
    // callbacks that fill first and second run while this thread is inside runUntil.
    testing::StripeTestPlatform platform;
    CurlStripeRelay relay(platform, *keys, fake.base());
    std::optional<Result<std::string>> first, second;
    relay.request("charges/ch_direct", {{"expand[]", "invoice"}},
                  [&](Result<std::string> r) { first = std::move(r); });
    relay.request("charges/ch_missing", {}, [&](Result<std::string> r) { second = std::move(r); });
    // Waits for both replies, in whichever order they come, and gives up after runUntil's default
    // of 20 seconds.
    ASSERT_TRUE(platform.runUntil([&] { return first && second; }));
    ASSERT_TRUE(*first);
    EXPECT_EQ(Json::parse(first->value())["id"], "ch_direct");
    EXPECT_EQ(stripeReplyText(second->failure()), "404|No such charge: 'ch_missing'");

    int calls = 0;
    bool done = false;
    relay.runSeries(
        [&](const StripeGet& get) {
            // ok() adds 1 for a success and 0 for a failure, so the total of 2 means that both
            // requests worked. The total is read only after done is set.
            calls += get("disputes", {}).ok();
            calls += get("refunds", {}).ok();
        },
        [&] { done = true; });
    ASSERT_TRUE(platform.runUntil([&] { return done; }));
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace brightfold
