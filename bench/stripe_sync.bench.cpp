// A full first Stripe sync, 3,000 subscriptions and 3,000 charges (61 list
// requests of 100 objects, plus the disputes list), fetched from the fake
// Stripe server on 127.0.0.1 and merged into an empty document: once with one
// connection kept for the whole run, once with a new connection per request.
#include <benchmark/benchmark.h>

#include <set>

#include "adapters/stripe/curl_relay.hpp"
#include "app/ports/stripe.hpp"
#include "app/stripe/stripe_fetch.hpp"
#include "core/document.hpp"
#include "core/stripe_merge.hpp"
#include "fake_stripe.hpp"

namespace {

using namespace brightfold;

void firstSync(benchmark::State& state, bool reuse) {
    testing::FakeStripe fake;
    if (fake.start() <= 0) {
        state.SkipWithError("cannot start the fake Stripe server");
        return;
    }
    fake.generate(3000, 3000);
    auto keys = makeMemoryKeyStore();
    (void)keys->store("rk_test_fakeKey0000000000001234");
    CurlRelayOptions options;
    options.reuseConnection = reuse;
    std::size_t incomes = 0, requests = 0, connections = 0;
    for (auto _ : state) {
        fake.clearRequests();
        CurlStripeClient client(*keys, fake.base(), options);
        StripeGet get = [&client](const std::string& path, const StripeQuery& q) {
            return client.get(path, q);
        };
        auto snapshot = fetchStripeSnapshot(get, "USD", std::nullopt);
        if (!snapshot) {
            state.SkipWithError(snapshot.error().c_str());
            return;
        }
        DataDocument doc = defaultDocument();
        SyncSummary summary = mergeStripeSnapshot(doc, snapshot.value(), {}, {}, 1767225600000.0);
        benchmark::DoNotOptimize(summary);
        incomes = doc.incomes.size() + doc.payments.size();
        auto seen = fake.requests();
        std::set<int> ports;
        for (const auto& r : seen) ports.insert(r.remotePort);
        requests = seen.size();
        connections = ports.size();
    }
    state.counters["records"] = static_cast<double>(incomes);
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["connections"] = static_cast<double>(connections);
}

void BM_StripeFirstSync_ReusedConnection(benchmark::State& state) { firstSync(state, true); }
void BM_StripeFirstSync_ConnectionPerRequest(benchmark::State& state) { firstSync(state, false); }

BENCHMARK(BM_StripeFirstSync_ReusedConnection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StripeFirstSync_ConnectionPerRequest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
