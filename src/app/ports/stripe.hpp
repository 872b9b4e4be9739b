// The two ports between the Stripe logic and the system: the key store (the
// desktop keyring) and the request relay (HTTP to Stripe). src/stripe holds
// the real adapters; tests use the in-memory key store and a local server.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace brightfold {

// Where the restricted key lives. Every call may come from any thread.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // Stores `key` as the one secret, replacing an earlier one. The error is
    // the keyring's own text, of kind unavailable.
    virtual Status store(const std::string& key) = 0;
    // The stored key; nullopt when there is none. An error means the keyring
    // itself could not be reached or opened.
    virtual Result<std::optional<std::string>> read() = 0;
    // Deletes the secret; having none is success.
    virtual Status clear() = 0;
};

// The in-memory key store for unit tests and the dev transport's test mode.
std::unique_ptr<KeyStore> makeMemoryKeyStore();

// Query pairs, sent in order.
using StripeQuery = std::vector<std::pair<std::string, std::string>>;

// One GET against Stripe: the body on a 2xx answer, else an error whose code
// is Stripe's status (0 when no HTTP answer was obtained; see
// app/stripe/stripe_error.hpp).
using StripeGet =
    std::function<Result<std::string>(const std::string& path, const StripeQuery& query)>;

class StripeRelay {
public:
    virtual ~StripeRelay() = default;
    // One request off the main loop; `done` runs on the main loop.
    virtual void request(std::string path, StripeQuery query,
                         std::function<void(Result<std::string>)> done) = 0;
    // A series of requests made one after another off the main loop: `work`
    // runs on a worker thread with a GET function it may call any number of
    // times (each call reads the key and has its own timeout; the connection
    // may be kept between them). `done` then runs on the main loop.
    virtual void runSeries(std::function<void(const StripeGet& get)> work,
                           std::function<void()> done) = 0;
};

}  // namespace brightfold
