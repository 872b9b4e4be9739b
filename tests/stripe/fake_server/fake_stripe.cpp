/*
 * Runs an httplib server on a background thread and answers GET requests under /v1/ from JSON kept
 * in memory. Impl holds the server, the data, the access rules and the request log, and its mutex
 * guards what test threads and server handlers share. A request is logged, delayed if asked, then
 * passes the key, version and permission checks before a raw answer, a list page or a single
 * charge is sent. The public setters take the mutex themselves, while Impl::list and
 * Impl::expanded rely on handle holding it already. enableAdmin adds HTTP routes that call the
 * same public methods.
 */
#include "fake_stripe.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace brightfold::testing {
namespace {

// The names served as list endpoints. "customers" and "invoices" are absent because they only feed
// expansion, so a GET for them ends in the 404 of handle unless a raw answer is set.
const char* kLists[] = {"subscriptions", "charges", "refunds", "disputes"};

FakeJson stripeError(const std::string& type, const std::string& message,
                     const std::string& code = {}) {
    FakeJson error = {{"message", message}, {"type", type}};
    // The member is left out, not sent empty, when a caller passes no code, as for a missing
    // Authorization header.
    if (!code.empty()) error["code"] = code;
    return {{"error", error}};
}

void sendJson(httplib::Response& res, int status, const FakeJson& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
    res.set_header("Request-Id", "req_fake");
}

// "@now" or "@now-3600" in a `created` field becomes the current Unix time.
void stampTimes(FakeJson& objects) {
    // The clock is read once, so objects stamped together keep exact distances: "@now" and
    // "@now-3600" end up 3600 seconds apart.
    const long long now = static_cast<long long>(std::time(nullptr));
    for (FakeJson& o : objects) {
        auto it = o.find("created");
        if (it == o.end() || !it->is_string()) continue;
        const std::string text = it->get<std::string>();
        // rfind with position 0 tests for a prefix. For "@now-3600" the text from index 4 is
        // "-3600", which is parsed with its sign and added; a bare "@now" adds 0.
        if (text.rfind("@now", 0) != 0) continue;
        *it = now + (text.size() > 4 ? std::stoll(text.substr(4)) : 0);
    }
}

// Keeps the first eight and last four characters for error messages:
// "rk_test_fakeKey0000000000001234" becomes "rk_test_****1234". Keys of eight characters or fewer
// show nothing but the stars.
std::string masked(const std::string& key) {
    return key.size() > 8 ? key.substr(0, 8) + "****" + key.substr(key.size() - 4) : "****";
}

}  // namespace

struct FakeStripe::Impl {
    httplib::Server server;
    std::thread thread;
    // Guards every field below it. It is not recursive, so code that holds it must not call the
    // public setters, which lock it again.
    mutable std::mutex mutex;
    std::map<std::string, FakeJson> lists;      // list name -> array
    std::map<std::string, FakeJson> expanders;  // "customers"/"invoices" -> id -> object
    std::string key = "rk_test_fakeKey0000000000001234";
    std::set<std::string> denied;
    int delayMs = 0;
    std::map<std::string, std::pair<int, std::string>> raw;  // path -> status, body
    // Includes refused requests too, since handle logs before it checks anything.
    std::vector<FakeRequest> log;

    void handle(const httplib::Request& req, httplib::Response& res);
    void list(const std::string& name, const FakeRequest& r, const std::vector<std::string>& expand,
              httplib::Response& res);
    FakeJson expanded(FakeJson object, const std::vector<std::string>& expand,
                      const std::string& prefix);
};

FakeStripe::FakeStripe() : impl_(std::make_unique<Impl>()) {
    clearData();
    // httplib closes a kept-alive connection after a set number of requests; the high limit lets a
    // client reuse one connection through a long run.
    impl_->server.set_keep_alive_max_count(100000);
    // Turns off the batching of small packets, which could otherwise add waiting time to short
    // answers.
    impl_->server.set_tcp_nodelay(true);
    impl_->server.Get(R"(/v1/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        impl_->handle(req, res);
    });
}

// The thread must be joined before Impl goes away: its handlers use impl_, and destroying a
// joinable std::thread ends the process.
FakeStripe::~FakeStripe() { stop(); }

int FakeStripe::start(int port) {
    if (port == 0) {
        port_ = impl_->server.bind_to_any_port("127.0.0.1");
    } else {
        // Turns the bool into the same form as bind_to_any_port, so a result of 0 or less means
        // failure on both branches.
        port_ = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    // Returns before the thread exists, so a later stop() finds nothing to join.
    if (port_ <= 0) return port_;
    // Binding is done already, so the port is known and a failure was reported to the caller; only
    // the accept loop runs on the thread.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void FakeStripe::stop() {
    // Makes stop() harmless before start() and when repeated, as from the destructor after an
    // explicit call.
    if (impl_->thread.joinable()) {
        // Must come before join(): it makes listen_after_bind return, and without that the join
        // would wait forever.
        impl_->server.stop();
        impl_->thread.join();
    }
}

std::string FakeStripe::base() const {
    // Meaningful only after start() has succeeded, because port_ is 0 until then.
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1/";
}

// Resets the served objects only. The key, denied rules, delay, raw answers and request log stay
// as they are.
void FakeStripe::clearData() {
    std::lock_guard lock(impl_->mutex);
    for (const char* name : kLists) impl_->lists[name] = FakeJson::array();
    impl_->expanders["customers"] = FakeJson::object();
    impl_->expanders["invoices"] = FakeJson::object();
}

// Replaces whatever the name held before. Paged lists keep the order given here, and that order is
// what starting_after walks through.
void FakeStripe::setList(const std::string& name, FakeJson objects) {
    std::lock_guard lock(impl_->mutex);
    if (name == "customers" || name == "invoices") {
        FakeJson byId = FakeJson::object();
        // Of two objects with the same id the later one wins. An object without an id makes at()
        // throw, and the old index survives because the new one is assigned only after the loop.
        for (const FakeJson& o : objects) byId[o.at("id").get<std::string>()] = o;
        impl_->expanders[name] = byId;
        return;
    }
    // Relative times are fixed when the list is set, not at each request, so pages fetched later
    // agree with each other.
    stampTimes(objects);
    impl_->lists[name] = std::move(objects);
}

void FakeStripe::loadDirectory(const std::string& dir) {
    // Clearing first means a file missing from the folder leaves an empty list, not the objects of
    // an earlier set.
    clearData();
    for (const char* name :
         {"subscriptions", "charges", "refunds", "disputes", "customers", "invoices"}) {
        std::ifstream in(std::filesystem::path(dir) / (std::string(name) + ".json"));
        if (!in) continue;
        setList(name, FakeJson::parse(in));
    }
}

// Builds numbered objects with no randomness, so the same counts give the same data. A count of 0
// or less gives an empty list.
void FakeStripe::generate(int subscriptions, int charges) {
    FakeJson subs = FakeJson::array(), customers = FakeJson::array(), chs = FakeJson::array();
    char id[32];
    for (int i = 1; i <= subscriptions; ++i) {
        std::snprintf(id, sizeof id, "%05d", i);
        const std::string n = id;
        customers.push_back({{"id", "cus_" + n},
                             {"object", "customer"},
                             {"name", "Customer " + n},
                             {"email", "c" + n + "@example.com"}});
        const long long start = 1700000000LL + i * 600LL;
        // The price cycles with i: subscription 1 costs 1100, number 49 costs 5900 and number 50
        // is back at 1000. Start times lie 600 seconds apart, so sub_00001 starts at 1700000600.
        subs.push_back({{"id", "sub_" + n},
                        {"object", "subscription"},
                        {"status", "active"},
                        {"customer", "cus_" + n},
                        {"currency", "usd"},
                        {"description", nullptr},
                        {"start_date", start},
                        {"current_period_start", start},
                        {"trial_end", nullptr},
                        {"cancel_at", nullptr},
                        {"canceled_at", nullptr},
                        {"ended_at", nullptr},
                        {"pause_collection", nullptr},
                        {"discount", nullptr},
                        {"items",
                         {{"object", "list"},
                          {"data",
                           {{{"id", "si_" + n},
                             {"object", "subscription_item"},
                             {"quantity", 1},
                             {"price",
                              {{"id", "price_" + n},
                               {"object", "price"},
                               {"unit_amount", 1000 + (i % 50) * 100},
                               {"currency", "usd"},
                               {"recurring",
                                {{"interval", "month"},
                                 {"interval_count", 1},
                                 {"usage_type", "licensed"}}}}}}}},
                          {"has_more", false}}}});
    }
    for (int i = 1; i <= charges; ++i) {
        std::snprintf(id, sizeof id, "%05d", i);
        const std::string n = id;
        // Charge n names customer n, which exists only up to the number of subscriptions. With
        // generate(2, 5), ch_00003 refers to cus_00003, which is not there, so expansion leaves
        // its id as a string.
        chs.push_back({{"id", "ch_" + n},
                       {"object", "charge"},
                       {"paid", true},
                       {"captured", true},
                       {"refunded", false},
                       {"disputed", false},
                       {"amount", 2500},
                       {"amount_refunded", 0},
                       {"currency", "usd"},
                       {"created", 1700000000LL + i * 60LL},
                       {"customer", "cus_" + std::string(id)},
                       {"description", "Order " + n},
                       {"invoice", nullptr},
                       {"status", "succeeded"}});
    }
    // Also empties refunds, disputes and invoices, which are not generated. All objects are built
    // before this point, so the old data stays served until then.
    clearData();
    setList("customers", customers);
    setList("subscriptions", subs);
    setList("charges", chs);
}

void FakeStripe::setKey(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    impl_->key = key;
}
void FakeStripe::setRawAnswer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(impl_->mutex);
    // The path has no query string and must match exactly. The entry outranks the real lists, but
    // the key, version and permission checks still come first.
    impl_->raw[path] = {status, std::move(body)};
}

// Rules add up over calls; an empty rule removes them all.
void FakeStripe::deny(const std::string& rule) {
    std::lock_guard lock(impl_->mutex);
    if (rule.empty()) {
        impl_->denied.clear();
    } else {
        impl_->denied.insert(rule);
    }
}
void FakeStripe::setDelayMs(int ms) {
    std::lock_guard lock(impl_->mutex);
    // Applies to requests that arrive from now on; one already sleeping keeps the delay it read.
    impl_->delayMs = ms;
}
std::vector<FakeRequest> FakeStripe::requests() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can walk it while the server goes on logging.
    return impl_->log;
}
void FakeStripe::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// These routes lie outside /v1/, so they are not logged, delayed or checked for a key. The
// handlers outlive this call and therefore capture fixturesRoot and the helper lambdas by value.
void FakeStripe::enableAdmin(const std::string& fixturesRoot) {
    auto body = [](const httplib::Request& req) {
        // An empty body counts as {}, so each handler falls back to its defaults.
        return FakeJson::parse(req.body.empty() ? "{}" : req.body);
    };
    auto ok = [](httplib::Response& res) { res.set_content("{}", "application/json"); };
    auto& server = impl_->server;
    server.Post("/__admin/load", [=, this](const httplib::Request& req, httplib::Response& res) {
        const std::string set = body(req).value("set", "");
        // Accepts a plain folder name only: "", "../x" and "a/b" all get 400.
        if (set.empty() || set.find("..") != std::string::npos ||
            set.find('/') != std::string::npos) {
            res.status = 400;
            return;
        }
        loadDirectory(fixturesRoot + "/" + set);
        ok(res);
    });
    server.Post("/__admin/generate",
                [=, this](const httplib::Request& req, httplib::Response& res) {
                    FakeJson b = body(req);
                    generate(b.value("subscriptions", 0), b.value("charges", 0));
                    ok(res);
                });
    server.Post("/__admin/key", [=, this](const httplib::Request& req, httplib::Response& res) {
        setKey(body(req).value("key", ""));
        ok(res);
    });
    server.Post("/__admin/deny", [=, this](const httplib::Request& req, httplib::Response& res) {
        // A body without "rule" yields the empty rule, which clears all denials.
        deny(body(req).value("rule", ""));
        ok(res);
    });
    server.Post("/__admin/delay", [=, this](const httplib::Request& req, httplib::Response& res) {
        setDelayMs(body(req).value("ms", 0));
        ok(res);
    });
    server.Get("/__admin/requests", [this](const httplib::Request&, httplib::Response& res) {
        // The Authorization value and the remote port are left out of this answer; only requests()
        // gives them.
        FakeJson out = FakeJson::array();
        for (const FakeRequest& r : requests())
            out.push_back(
                {{"path", r.path}, {"query", r.query}, {"stripeVersion", r.stripeVersion}});
        res.set_content(out.dump(), "application/json");
    });
    server.Post("/__admin/clear-requests",
                [=, this](const httplib::Request&, httplib::Response& res) {
                    clearRequests();
                    ok(res);
                });
}

// Works on its own copy, so the stored object keeps its plain ids. The prefix is "data." for list
// pages and empty for a single object: the same field is asked for as "data.customer" or
// "customer".
FakeJson FakeStripe::Impl::expanded(FakeJson object, const std::vector<std::string>& expand,
                                    const std::string& prefix) {
    for (const std::string& e : expand) {
        // The string test skips a null customer and one that a repeated expand entry has already
        // replaced.
        if (e == prefix + "customer" && object.contains("customer") &&
            object["customer"].is_string()) {
            auto& customers = expanders["customers"];
            const std::string id = object["customer"].get<std::string>();
            // An unknown id stays a string, so the answer still succeeds.
            if (customers.contains(id)) object["customer"] = customers[id];
        }
        if (e == prefix + "invoice" && object.contains("invoice") &&
            object["invoice"].is_string()) {
            auto& invoices = expanders["invoices"];
            const std::string id = object["invoice"].get<std::string>();
            if (invoices.contains(id)) object["invoice"] = invoices[id];
        }
    }
    return object;
}

void FakeStripe::Impl::list(const std::string& name, const FakeRequest& r,
                            const std::vector<std::string>& expand, httplib::Response& res) {
    std::string status, startingAfter;
    // -1 stands for no filter, which keeps created[gte]=0 a real one.
    long long createdGte = -1;
    int limit = 10;
    for (const auto& [k, v] : r.params) {
        if (k == "status") status = v;
        if (k == "starting_after") startingAfter = v;
        if (k == "created[gte]") createdGte = std::stoll(v);
        if (k == "limit") limit = std::stoi(v);
    }
    if (limit < 1 || limit > 100) {
        return sendJson(
            res, 400,
            stripeError("invalid_request_error", "Invalid integer: " + std::to_string(limit),
                        "parameter_invalid_integer"));
    }
    // Pointers avoid copying whole lists for one page. They stay valid because handle holds the
    // mutex until the answer is built.
    std::vector<const FakeJson*> matching;
    for (const FakeJson& o : lists[name]) {
        if (name == "subscriptions") {
            const std::string s = o.value("status", "");
            // Without a status, ended subscriptions are hidden; "all" shows everything, and any
            // other value must match exactly. The other lists ignore the parameter.
            if (status.empty() && (s == "canceled" || s == "incomplete_expired")) continue;
            if (!status.empty() && status != "all" && s != status) continue;
        }
        // Objects without a created field pass this filter.
        if (createdGte >= 0 && o.contains("created") && o["created"].get<long long>() < createdGte)
            continue;
        matching.push_back(&o);
    }
    std::size_t from = 0;
    if (!startingAfter.empty()) {
        // The cursor is looked up among the filtered objects, so an id that exists but fails the
        // filters also gets the 400 below.
        auto it = std::find_if(matching.begin(), matching.end(), [&](const FakeJson* o) {
            return o->value("id", "") == startingAfter;
        });
        if (it == matching.end()) {
            return sendJson(
                res, 400,
                stripeError("invalid_request_error", "No such object: '" + startingAfter + "'",
                            "resource_missing"));
        }
        from = static_cast<std::size_t>(it - matching.begin()) + 1;
    }
    FakeJson data = FakeJson::array();
    std::size_t i = from;
    // With 25 matches, limit 10 and the tenth id as cursor, from is 10 and the loop stops at i =
    // 20, so has_more is true. The page after that ends at 25 with has_more false.
    for (; i < matching.size() && data.size() < static_cast<std::size_t>(limit); ++i)
        data.push_back(expanded(*matching[i], expand, "data."));
    sendJson(res, 200,
             {{"object", "list"},
              {"data", data},
              {"has_more", i < matching.size()},
              {"url", "/v1/" + name}});
}

void FakeStripe::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    FakeRequest r;
    r.path = req.matches[1];
    const auto q = req.target.find('?');
    r.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    // httplib keeps parameters sorted by name; the raw query keeps the order.
    for (const auto& [k, v] : req.params) r.params.emplace_back(k, v);
    r.authorization = req.get_header_value("Authorization");
    r.stripeVersion = req.get_header_value("Stripe-Version");
    r.remotePort = req.remote_port;

    int delay = 0;
    {
        // This short lock ends before the sleep, so slow answers block neither each other nor the
        // setters. Logging here makes a request visible while it still waits.
        std::lock_guard lock(mutex);
        log.push_back(r);
        delay = delayMs;
    }
    // The parameter adds to the general delay: 100 ms set for all plus sleep_ms=50 waits 150 ms.
    for (const auto& [k, v] : r.params)
        if (k == "sleep_ms") delay += std::stoi(v);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));

    // Answered ahead of the key check, so it works with any or no Authorization header.
    if (r.path == "test/html502") {
        res.status = 502;
        res.set_content(
            "<html><head><title>502 Bad Gateway</title></head><body>Bad Gateway</body></html>",
            "text/html");
        return;
    }
    // Held to the end, so the checks and the answer see one consistent state.
    std::lock_guard lock(mutex);
    const std::string bearer = "Bearer ";
    if (r.authorization.rfind(bearer, 0) != 0) {
        return sendJson(
            res, 401,
            stripeError("invalid_request_error",
                        "You did not provide an API key. You need to provide your API key in "
                        "the Authorization header, using Bearer auth."));
    }
    const std::string given = r.authorization.substr(bearer.size());
    if (given != key) {
        return sendJson(
            res, 401,
            stripeError("invalid_request_error", "Invalid API Key provided: " + masked(given),
                        "api_key_invalid"));
    }
    // A missing header reads as an empty string and is refused here too.
    if (r.stripeVersion != "2024-06-20") {
        return sendJson(
            res, 400,
            stripeError("invalid_request_error", "Invalid Stripe API version: " + r.stripeVersion));
    }
    std::vector<std::string> expand;
    for (const auto& [k, v] : r.params)
        if (k == "expand[]") expand.push_back(v);
    const bool chargePath = r.path == "charges" || r.path.rfind("charges/", 0) == 0;
    // Without a slash find returns npos and the whole path is taken, so "charges" and
    // "charges/ch_00001" both give "charges".
    const std::string listName = r.path.substr(0, r.path.find('/'));
    // Denying "charges" refuses the list and single charges alike; "charges:expand" refuses them
    // only when the request carries an expand[] parameter.
    if (denied.count(listName) ||
        (chargePath && !expand.empty() && denied.count("charges:expand"))) {
        return sendJson(
            res, 403,
            stripeError(
                "invalid_request_error",
                "The provided key '" + masked(given) +
                    "' does not have the required permissions for this endpoint on account "
                    "'acct_fake'. Having the 'rak_invoice_read' permission would allow this "
                    "request to continue.",
                "secret_key_required"));
    }
    if (auto it = raw.find(r.path); it != raw.end()) {
        res.status = it->second.first;
        res.set_content(it->second.second, "application/json");
        return;
    }
    // Only exact names match, so "refunds/re_1" falls through to the 404 at the end.
    for (const char* name : kLists)
        if (r.path == name) return list(name, r, expand, res);
    if (r.path.rfind("charges/", 0) == 0) {
        // 8 is the length of "charges/".
        const std::string id = r.path.substr(8);
        for (const FakeJson& c : lists["charges"])
            if (c.value("id", "") == id) return sendJson(res, 200, expanded(c, expand, ""));
        return sendJson(res, 404,
                        stripeError("invalid_request_error", "No such charge: '" + id + "'",
                                    "resource_missing"));
    }
    sendJson(res, 404,
             stripeError("invalid_request_error",
                         "Unrecognized request URL (GET: /v1/" + r.path +
                             "). Please see https://stripe.com/docs or we can help "
                             "at https://support.stripe.com/."));
}

}  // namespace brightfold::testing
