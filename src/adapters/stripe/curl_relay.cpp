/*
 * Sends GET requests to Stripe over libcurl and hands the replies back to the main loop. A
 * client's get() checks the path, reads the key from the key store, performs the transfer and
 * returns either the body of a 2xx reply or an error. The relay runs each request or series on its
 * own worker thread with a client made there, then posts the callback through the platform.
 * Workers share one cancel flag: once the relay's destructor sets it, running transfers are
 * aborted and finished jobs post nothing.
 */
#include "adapters/stripe/curl_relay.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "adapters/stripe/stripe_adapters.hpp"
#include "app/ports/platform.hpp"
#include "app/stripe/stripe_error.hpp"
#include "core/bounded_json.hpp"
#include "core/json.hpp"

namespace brightfold {
namespace {

// Sent with every request, so that Stripe answers in this API version whatever default the account
// has.
constexpr const char* kStripeVersion = "2024-06-20";

// On the first request, not at start: the TLS library's set-up costs memory
// that a session which never talks to Stripe need not pay.
void globalInit() {
    // Clients are built on several worker threads, so the set-up must run exactly once and be
    // complete before any of them goes on to use libcurl.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Overwrites a secret before its memory is released.
void wipe(std::string& secret) {
    // Writes through a volatile pointer must be carried out; plain writes to memory about to be
    // released could be optimised away.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// Collects the body up to the Stripe reply limit; a longer reply stops the
// transfer (CURLE_WRITE_ERROR) rather than filling memory.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    // Returning fewer bytes than were offered is how a callback tells libcurl to stop. The check
    // comes before the append, so the body never passes the limit, while one of exactly maxBytes
    // is accepted.
    if (body->size() + size * count > kStripeJsonLimits.maxBytes) return 0;
    body->append(data, size * count);
    return size * count;
}

// A non-zero return makes libcurl abort the transfer, which get() reports as a network error.
// Without a flag (null) the transfer is never cancelled from here.
int abortWhenCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

// A header list freed with its scope; the Authorization line is wiped too.
struct HeaderList {
    curl_slist* list = nullptr;
    std::string auth;
    ~HeaderList() {
        curl_slist_free_all(list);
        wipe(auth);
    }
};

}  // namespace

bool stripePathAllowed(const std::string& path) {
    return path.find("..") == std::string::npos && (path.empty() || path.front() != '/') &&
           path.find("://") == std::string::npos;
}

// Builds a form-encoded query string, with pairs in the order given. For example, the pair
// "created[gte]", "a b" becomes "created%5Bgte%5D=a+b".
std::string formEncode(const StripeQuery& query) {
    static const char* hex = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& text) {
        // The unsigned type matters: a byte above 127 held in a negative char would give a
        // negative index into hex. The byte 0xC3 gives 12 and 3, so "%C3".
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [key, value] : query) {
        if (!out.empty()) out += '&';
        encode(out, key);
        out += '=';
        encode(out, value);
    }
    return out;
}

// Prefers Stripe's own text at error.message. A body that is not JSON, breaks the limits or lacks
// that string falls back to the bare HTTP status; both forms carry the status as the error's code.
Error stripeHttpError(long status, const std::string& body) {
    const int code = static_cast<int>(status);
    Result<Json> read = readBoundedJson(body, kStripeJsonLimits);
    if (read && read.value().is_object()) {
        const Json& parsed = read.value();
        auto error = parsed.find("error");
        if (error != parsed.end() && error->is_object()) {
            auto message = error->find("message");
            if (message != error->end() && message->is_string())
                return fail(ErrorKind::status, message->get<std::string>(), code);
        }
    }
    return fail(ErrorKind::status, "Stripe returned HTTP " + std::to_string(code), code);
}

CurlStripeClient::CurlStripeClient(KeyStore& keys, std::string apiBase, CurlRelayOptions options,
                                   const std::atomic<bool>* cancel)
    : keys_(keys), apiBase_(std::move(apiBase)), options_(options), cancel_(cancel) {
    globalInit();
}

CurlStripeClient::~CurlStripeClient() {
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Result<std::string> CurlStripeClient::get(const std::string& path, const StripeQuery& query) {
    if (!stripePathAllowed(path)) return fail(ErrorKind::invalid, "invalid path");

    auto stored = keys_.read();
    if (!stored) return fail(ErrorKind::unavailable, stored.error());
    // No stored key and an empty one count alike as not connected, and kStripeKeyRejected lets
    // callers tell this from a key store that could not be read.
    if (!stored.value() || stored.value()->empty())
        return fail(ErrorKind::unavailable, "Stripe is not connected", kStripeKeyRejected);
    HeaderList headers;
    headers.auth = "Authorization: Bearer " + *stored.value();
    wipe(*stored.value());

    // Reuse keeps the handle (and with it libcurl's connection cache) for the
    // next request of this client; every option below is set again each time.
    if (!options_.reuseConnection && handle_) {
        curl_easy_cleanup(static_cast<CURL*>(handle_));
        handle_ = nullptr;
    }
    if (!handle_) handle_ = curl_easy_init();
    CURL* curl = static_cast<CURL*>(handle_);
    if (!curl) return fail(ErrorKind::failed, "Could not create an HTTP client");
    // A reset clears the options of the previous request but keeps live connections, so reuse
    // still works.
    curl_easy_reset(curl);

    std::string url = apiBase_ + path;
    if (!query.empty()) url += "?" + formEncode(query);
    headers.list = curl_slist_append(headers.list, headers.auth.c_str());
    headers.list =
        curl_slist_append(headers.list, (std::string("Stripe-Version: ") + kStripeVersion).c_str());
    if (!headers.list) return fail(ErrorKind::failed, "Could not create an HTTP client");

    std::string body;
    // Starts empty because libcurl may fail without writing a message; the generic text for the
    // code is used then.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
    // Keeps libcurl from using signals for timeouts, which would be unsound with transfers on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // Redirects are not followed, so the request with its key goes only to the address built
    // above; a 3xx reply ends up in stripeHttpError.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl unpacks the reply before collectBody sees it, so the size limit counts unpacked
    // bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // The progress callback, and with it cancelling, runs only when progress is switched on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
    if (!options_.reuseConnection) curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);

    CURLcode rc = curl_easy_perform(curl);
    // The handle keeps pointers to this call's buffers: drop them now.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (rc == CURLE_WRITE_ERROR)
        return fail(ErrorKind::network, "the response is larger than " +
                                            std::to_string(kStripeJsonLimits.maxBytes / kMiB) +
                                            " MB");
    if (rc != CURLE_OK) {
        std::string reason = errorText[0] ? errorText : curl_easy_strerror(rc);
        return fail(ErrorKind::network, reason);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) return body;
    return stripeHttpError(status, body);
}

CurlStripeRelay::CurlStripeRelay(Platform& platform, KeyStore& keys, std::string apiBase,
                                 CurlRelayOptions options)
    : platform_(platform), keys_(keys), apiBase_(std::move(apiBase)), options_(options) {}

// The flag is set before joining so that transfers in progress stop early. The joins are needed
// because the jobs use this object's members.
CurlStripeRelay::~CurlStripeRelay() {
    cancel_ = true;
    std::lock_guard lock(mutex_);
    for (Worker& w : workers_)
        if (w.thread.joinable()) w.thread.join();
}

// Starts a thread per job and first clears away those that have ended, so the list does not grow
// with every request made.
void CurlStripeRelay::spawn(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            // The flag is the thread's last act, so this join hardly waits. It is still required:
            // destroying a joinable std::thread ends the program.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // Shared by the thread and its Worker entry, so the flag stays valid wherever the entry is
    // moved in the list.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([job = std::move(job), finished] {
                                  job();
                                  finished->store(true);
                              }),
                              finished});
}

void CurlStripeRelay::request(std::string path, StripeQuery query,
                              std::function<void(Result<std::string>)> done) {
    spawn(
        [this, path = std::move(path), query = std::move(query), done = std::move(done)]() mutable {
            // Held by pointer so that copying the posted closure does not copy the reply; the
            // empty failure is only a placeholder until get() returns.
            auto result = std::make_shared<Result<std::string>>(fail(""));
            {
                CurlStripeClient client(keys_, apiBase_, options_, &cancel_);
                *result = client.get(path, query);
            }
            if (cancel_) return;
            // The closure captures the result and callback but not the relay, so it does not
            // depend on the relay still existing when the main loop runs it.
            platform_.postToMain([result, done = std::move(done)] { done(std::move(*result)); });
        });
}

// Runs work on a worker thread with one client for all its requests, so they can share a
// connection. The get passed in refers to that client and must not be kept after work returns;
// done then runs on the main loop.
void CurlStripeRelay::runSeries(std::function<void(const StripeGet& get)> work,
                                std::function<void()> done) {
    spawn([this, work = std::move(work), done = std::move(done)]() mutable {
        {
            CurlStripeClient client(keys_, apiBase_, options_, &cancel_);
            StripeGet get = [&client](const std::string& path, const StripeQuery& query) {
                return client.get(path, query);
            };
            work(get);
        }
        if (cancel_) return;
        platform_.postToMain(std::move(done));
    });
}

namespace {

// The relay with a Secret Service key store of its own.
class OwningRelay final : public StripeRelay {
public:
    OwningRelay(Platform& platform, std::string apiBase)
        : keys_(makeSecretServiceKeyStore()), relay_(platform, *keys_, std::move(apiBase)) {}
    void request(std::string path, StripeQuery query,
                 std::function<void(Result<std::string>)> done) override {
        relay_.request(std::move(path), std::move(query), std::move(done));
    }
    void runSeries(std::function<void(const StripeGet&)> work,
                   std::function<void()> done) override {
        relay_.runSeries(std::move(work), std::move(done));
    }

private:
    // Declared before relay_, so it is destroyed after it: the relay's destructor waits for
    // workers that may still be reading the key.
    std::unique_ptr<KeyStore> keys_;
    CurlStripeRelay relay_;
};

}  // namespace

std::unique_ptr<StripeRelay> makeCurlStripeRelay(Platform& platform, std::string apiBase) {
    return std::make_unique<OwningRelay>(platform, std::move(apiBase));
}

// The caller keeps ownership of keys, which must outlive the returned relay.
std::unique_ptr<StripeRelay> makeCurlStripeRelay(Platform& platform, KeyStore& keys,
                                                 std::string apiBase) {
    return std::make_unique<CurlStripeRelay>(platform, keys, std::move(apiBase));
}

}  // namespace brightfold
