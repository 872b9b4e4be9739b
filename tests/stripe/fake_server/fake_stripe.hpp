// A stand-in for Stripe's API on 127.0.0.1 for tests and benchmarks: list
// endpoints with real pagination, expansion, filters, Stripe's error bodies,
// and switches for refused keys, missing permissions, HTML errors and slow
// answers. It serves objects shaped like API version 2024-06-20.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brightfold::testing {

using FakeJson = nlohmann::ordered_json;

struct FakeRequest {
    std::string path;   // after /v1/
    std::string query;  // raw query string as received
    std::vector<std::pair<std::string, std::string>> params;
    std::string authorization;
    std::string stripeVersion;
    int remotePort = 0;  // tells connections apart
};

class FakeStripe {
public:
    FakeStripe();
    ~FakeStripe();

    // Listens on 127.0.0.1 (port 0 picks a free one); returns the port.
    int start(int port = 0);
    void stop();
    int port() const { return port_; }
    // The API base address, ending in "/v1/".
    std::string base() const;

    // Data: objects per list ("subscriptions", "charges", "refunds",
    // "disputes") and the objects that expansion puts in place of ids
    // ("customers", "invoices"). Loads every <name>.json of `dir`.
    void loadDirectory(const std::string& dir);
    void setList(const std::string& name, FakeJson objects);
    // n subscriptions and m one-off charges with simple valid contents.
    void generate(int subscriptions, int charges);
    void clearData();

    // The key that is accepted; any other gets Stripe's 401 body.
    void setKey(const std::string& key);
    // Answers 403 for a rule: "charges:expand" (the charge list with an
    // expansion), or a path such as "disputes" or "refunds".
    void deny(const std::string& rule);
    // Answers GET `path` (after /v1/) with exactly this status and body, for
    // replies no real list produces (damaged or hostile JSON).
    void setRawAnswer(const std::string& path, int status, std::string body);
    // Extra delay for every answer, in milliseconds.
    void setDelayMs(int ms);

    // Control over HTTP for tests in other processes (POST /__admin/...):
    // load {"set": NAME} (a folder under fixturesRoot), generate
    // {"subscriptions": n, "charges": m}, key {"key"}, deny {"rule"} ("" clears),
    // delay {"ms"}; GET /__admin/requests lists the requests seen.
    void enableAdmin(const std::string& fixturesRoot);

    std::vector<FakeRequest> requests() const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace brightfold::testing
