// The Stripe request relay over libcurl. Every request reads the key from the
// key store, has its own total timeout and is sent as a GET with the pinned
// API version. Requests run on worker threads; replies come back on the main
// loop through Platform::postToMain.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ports/stripe.hpp"

namespace brightfold {

class Platform;

struct CurlRelayOptions {
    long timeoutMs = 30000;       // total: connection, request, response and body
    bool reuseConnection = true;  // keep one connection for the requests of a series
};

// "status|message" texts and the checks of one request, shared by the relay
// and its tests.
bool stripePathAllowed(const std::string& path);
// application/x-www-form-urlencoded, pairs in order: "a=1&expand%5B%5D=x+y".
std::string formEncode(const StripeQuery& query);
// The error for a non-2xx answer: Stripe's own message when the body has one.
Error stripeHttpError(long status, const std::string& body);

// One worker's connection: a libcurl handle used for its requests one after
// another (or a fresh handle per request when reuse is off).
class CurlStripeClient {
public:
    CurlStripeClient(KeyStore& keys, std::string apiBase, CurlRelayOptions options,
                     const std::atomic<bool>* cancel = nullptr);
    ~CurlStripeClient();
    CurlStripeClient(const CurlStripeClient&) = delete;
    CurlStripeClient& operator=(const CurlStripeClient&) = delete;

    Result<std::string> get(const std::string& path, const StripeQuery& query);

private:
    KeyStore& keys_;
    std::string apiBase_;
    CurlRelayOptions options_;
    const std::atomic<bool>* cancel_;
    void* handle_ = nullptr;  // CURL*, kept between requests when reusing
};

class CurlStripeRelay final : public StripeRelay {
public:
    CurlStripeRelay(Platform& platform, KeyStore& keys, std::string apiBase,
                    CurlRelayOptions options = {});
    // Cancels transfers in flight and waits for the workers.
    ~CurlStripeRelay() override;

    void request(std::string path, StripeQuery query,
                 std::function<void(Result<std::string>)> done) override;
    void runSeries(std::function<void(const StripeGet& get)> work,
                   std::function<void()> done) override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void spawn(std::function<void()> job);

    Platform& platform_;
    KeyStore& keys_;
    std::string apiBase_;
    CurlRelayOptions options_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace brightfold
