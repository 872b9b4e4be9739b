/*
 * Serves the host's command bridge over loopback HTTP, together with an event stream, debug routes
 * that drive the recording platform, and the pages. Requests arrive on the server's worker
 * threads, but commands and debug actions are handed to the DispatchLoop, which keeps all use of
 * the Host there. Each request passes the host and origin check first, and the bridge and debug
 * routes then require the token. Call bind before listen, because that check compares against the
 * port bind has stored.
 */
#include "dev_server.hpp"

#include <httplib.h>
#include <sys/random.h>

#include <future>

#include "app/store/store.hpp"
#include "core/bounded_json.hpp"
#include "core/bridge_request.hpp"
#include "core/document.hpp"

#if BRIGHTFOLD_HAVE_UI_ASSETS
#include "ui_assets.hpp"
#endif

namespace brightfold::dev {

namespace {

constexpr const char* kTokenHeader = "X-Brightfold-Token";
constexpr const char* kTokenCookie = "brightfold_token";
// The longest a worker waits for one command's reply before it answers 504.
constexpr auto kCommandTimeout = std::chrono::seconds(120);

void sendError(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

void sendJson(httplib::Response& res, const Json& value) {
    res.status = 200;
    // Invalid UTF-8 in a string is written as the replacement character. With the default handler
    // dump would throw, and one bad byte would cost the whole reply.
    res.set_content(value.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

// Decodes "%2F" to "/" and copies a malformed escape such as "%zz" or a trailing "%4" unchanged. A
// plus sign stays a plus sign. The digits are checked before stoi sees them, so it cannot throw.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Walks the header's parts between semicolons and returns the first match, decoded: "a=1;
// brightfold_token=x%2Fy" gives "x/y". A cookie that is present but empty gives an empty string,
// while a missing one gives none.
std::optional<std::string> cookieValue(const std::string& header, const std::string& name) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        size_t start = part.find_first_not_of(' ');
        if (start != std::string::npos) part = part.substr(start);
        // The equals sign is part of the prefix, so a cookie whose name merely begins with this
        // name does not match.
        if (part.rfind(name + "=", 0) == 0) return percentDecode(part.substr(name.size() + 1));
        pos = end + 1;
    }
    return std::nullopt;
}

// A placeholder when the build has no embedded pages.
const char* kPlaceholder =
    "<!doctype html><meta charset=utf-8><title>Brightfold</title>"
    "<p>The pages are not built into this brightfold-dev. The bridge works: POST "
    "/bridge/invoke.</p>";

}  // namespace

// Returns 32 random bytes as 64 lowercase hex digits, and throws when the system gives no random
// data, so a weaker token is never returned.
std::string randomToken() {
    unsigned char bytes[32];
    size_t got = 0;
    while (got < sizeof bytes) {
        // The call may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop continues from what it already has.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("no random source");
        }
        got += static_cast<size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // The high half comes first, so the byte 0x3f becomes "3f".
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Gathers the differences of all byte pairs before deciding, so the time taken does not tell where
// the first wrong character is. An empty token matches nothing, not even another empty one, so a
// server configured without a token authorises nobody.
bool tokenEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

DevServer::DevServer(Host& host, RecordingPlatform& platform, DispatchLoop& loop, EventHub& events,
                     ServerOptions options)
    : host_(host),
      platform_(platform),
      loop_(loop),
      events_(events),
      options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()) {
    // Event streams hold a worker each; leave plenty for commands.
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A reply goes out in more than one write (headers, then body): with
    // Nagle's algorithm the second waits for the peer's delayed acknowledgement,
    // some 40 ms per command. Accepted sockets inherit the option on Linux.
    server_->set_tcp_nodelay(true);
    // A page invokes commands in bursts: keep its connection for many of them
    // instead of reconnecting every fifth request.
    server_->set_keep_alive_max_count(1000);
    // An idle connection keeps its worker for up to these ten seconds, so this value and the pool
    // size above belong together.
    server_->set_keep_alive_timeout(10);
    routes();
}

DevServer::~DevServer() { stop(); }

// Port 0 lets the system choose a free port, and the result is the port actually in use. It must
// be stored before requests are served, because hostAllowed and originAllowed build their expected
// values from it.
Result<int> DevServer::bind() {
    if (options_.port == 0) {
        int port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0) return fail("cannot bind 127.0.0.1");
        port_ = port;
    } else {
        if (!server_->bind_to_port("127.0.0.1", options_.port))
            return fail("cannot bind 127.0.0.1:" + std::to_string(options_.port));
        port_ = options_.port;
    }
    return port_;
}

// Blocks the calling thread until the server stops.
void DevServer::listen() { server_->listen_after_bind(); }

// The event hub is closed before the server stops, because open event streams occupy workers while
// they wait on it. The destructor calls this too, so it has to tolerate a second call.
void DevServer::stop() {
    events_.close();
    if (server_) server_->stop();
}

// The match is exact and includes the port: on port 8080 "localhost:8080" passes and "localhost"
// does not. A request without the header yields an empty string and is refused.
bool DevServer::hostAllowed(const std::string& hostHeader) const {
    const std::string port = std::to_string(port_);
    return hostHeader == "127.0.0.1:" + port || hostHeader == "localhost:" + port;
}

bool DevServer::originAllowed(const std::string& origin) const {
    const std::string port = std::to_string(port_);
    return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

void DevServer::routes() {
    using httplib::Request;
    using httplib::Response;
    auto& srv = *server_;

    // Bodies beyond the bridge's limit are refused before they are read whole.
    srv.set_payload_max_length(kBridgeJsonLimits.maxBytes);

    // Every request: only our own origin, addressed to our own host name and
    // port (a page elsewhere, or a rebound DNS name, gets nothing).
    srv.set_pre_routing_handler([this](const Request& req, Response& res) {
        if (!hostAllowed(req.get_header_value("Host"))) {
            sendError(res, 403, "forbidden host");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A request without an Origin header goes on, since browsers omit it on many same-origin
        // GETs and other clients rarely send it. For the bridge and debug routes the token check
        // still follows.
        if (req.has_header("Origin") && !originAllowed(req.get_header_value("Origin"))) {
            sendError(res, 403, "forbidden origin");
            return httplib::Server::HandlerResponse::Handled;
        }
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // When the token header is present it alone decides, so a wrong header is not rescued by a
    // good cookie. The cookie is for the event stream, because a browser's EventSource cannot set
    // headers. Browsers attach cookies by themselves, so routes that act on the host pass false
    // here.
    auto authorised = [this](const Request& req, bool allowCookie) {
        if (req.has_header(kTokenHeader))
            return tokenEquals(req.get_header_value(kTokenHeader), options_.token);
        if (allowCookie) {
            auto cookie = cookieValue(req.get_header_value("Cookie"), kTokenCookie);
            return cookie && tokenEquals(*cookie, options_.token);
        }
        return false;
    };

    srv.Post("/bridge/invoke", [this, authorised](const Request& req, Response& res) {
        if (!authorised(req, false)) return sendError(res, 401, "missing or wrong token");
        Result<BridgeRequest> request = readBridgeRequest(req.body);
        if (!request)
            return sendError(
                res, 400,
                "the request must be a JSON object {\"cmd\": text, \"args\": object} (" +
                    request.error() + ")");
        const std::string cmd = std::move(request.value().cmd);
        const Json args = std::move(request.value().args);

        // Shared by the worker and the loop, because after a timeout the worker has returned while
        // the command may still hold its reply callback. A late reply then fills a promise that
        // nobody reads.
        auto promise = std::make_shared<std::promise<std::pair<bool, Result<Json>>>>();
        auto answered = std::make_shared<std::atomic<bool>>(false);
        auto future = promise->get_future();
        // Everything is captured by value for the same reason: the handler's locals may be gone
        // when this runs.
        loop_.post([this, cmd, args, promise, answered] {
            // Separates a name that does not exist (404) from a command that failed (400). Names
            // starting with "stripe_" count as known even when no module registered them, so their
            // error is answered with 400.
            const bool known = host_.commands().has(cmd) || cmd.rfind("stripe_", 0) == 0;
            host_.dispatch(cmd, args, [promise, answered, known](Result<Json> r) {
                // Setting a promise twice throws, so the first reply wins and later ones are
                // dropped.
                if (answered->exchange(true)) return;
                promise->set_value({known, std::move(r)});
            });
        });
        // The timeout ends only the waiting. The command is not cancelled and may still complete,
        // so a 504 does not mean that nothing changed.
        if (future.wait_for(kCommandTimeout) != std::future_status::ready)
            return sendError(res, 504, "the command " + cmd + " did not answer");
        auto [known, result] = future.get();
        if (result.ok()) return sendJson(res, result.value());
        sendError(res, known ? 400 : 404, result.error());
    });

    srv.Get("/bridge/events", [this, authorised](const Request& req, Response& res) {
        if (!authorised(req, true)) return sendError(res, 401, "missing or wrong token");
        // The subscription is made before the stream starts and is held by both callbacks below.
        // The second one, which runs when the response is over, gives it back to the hub.
        auto sub = events_.subscribe();
        // Held through a pointer because the library calls the provider repeatedly after this
        // handler has returned, and the flag must last from one call to the next.
        auto greeted = std::make_shared<bool>(false);
        res.set_chunked_content_provider(
            "text/event-stream",
            [sub, greeted](size_t, httplib::DataSink& sink) {
                auto write = [&sink](const std::string& s) {
                    return sink.write(s.data(), s.size());
                };
                if (!*greeted) {
                    *greeted = true;
                    // Sent at once, so the client sees the stream open without waiting for an
                    // event. The first line makes it reconnect after 1000 ms, and the line
                    // starting with a colon is a comment it ignores.
                    return write("retry: 1000\n: connected\n\n");
                }
                // No batch at all ends the stream. An empty batch means there was nothing to send,
                // and a comment line goes out instead, which keeps the connection in use and lets
                // a vanished client show up as a failed write.
                auto batch = sub->next(std::chrono::seconds(15));
                if (!batch) {
                    sink.done();
                    return true;
                }
                if (batch->empty()) return write(": keep-alive\n\n");
                std::string out;
                // A blank line ends a message, so each name arrives as an event of its own even
                // when several are sent in one write.
                for (const auto& name : *batch) out += "data: " + name + "\n\n";
                return write(out);
            },
            [this, sub](bool) { events_.unsubscribe(sub); });
    });

    // --- Debug surface: reads and drives the recording platform.
    auto debug = [this, authorised](const std::string& path,
                                    std::function<Result<Json>(const Json&)> action) {
        auto handler = [this, authorised, action](const Request& req, Response& res) {
            if (!authorised(req, false)) return sendError(res, 401, "missing or wrong token");
            // An empty body stands for an empty object, which lets a plain GET run an action that
            // needs no arguments.
            Result<Json> read = req.body.empty() ? Result<Json>(Json::object())
                                                 : readBoundedJson(req.body, kBridgeJsonLimits);
            if (!read || !read.value().is_object())
                return sendError(res, 400, "the body must be a JSON object");
            const Json body = std::move(read).value();
            // The worker waits here until the loop has run the action, so capturing the locals by
            // reference is enough. Actions can therefore use the host and the platform directly.
            Result<Json> r = loop_.call([&] { return action(body); });
            if (!r.ok()) return sendError(res, 400, r.error());
            sendJson(res, r.value());
        };
        // Both methods run the same action, so a GET on these routes can change state as well.
        server_->Get(path, handler);
        server_->Post(path, handler);
    };

    // Reads the host and the platform without any locking, so it must be called from inside a
    // debug action, where it runs on the loop.
    auto stateJson = [this] {
        Json s = platform_.state();
        auto& store = host_.store();
        s["store"] = {{"ready", store.ready()},
                      {"problem", store.loadProblem() ? Json(*store.loadProblem()) : Json(nullptr)},
                      {"path", store.filePath()}};
        auto hidden = host_.popoverState().lastHidden();
        s["popoverLastHidden"] = hidden ? Json(*hidden) : Json(nullptr);
        return s;
    };

    debug("/debug/state", [stateJson](const Json&) -> Result<Json> { return stateJson(); });
    debug("/debug/document",
          [this](const Json&) -> Result<Json> { return toJson(host_.store().doc()); });
    debug("/debug/configure", [this, stateJson](const Json& body) -> Result<Json> {
        if (Status s = platform_.configure(body); !s) return fail(s.error());
        return stateJson();
    });
    debug("/debug/clock", [this](const Json& body) -> Result<Json> {
        platform_.setClock(body);
        return Json{{"now", platform_.now()}, {"monotonic", platform_.monotonicMs()}};
    });
    debug("/debug/file-dialog", [this](const Json& body) -> Result<Json> {
        if (!body.contains("answers") || !body["answers"].is_array())
            return fail("expected {\"answers\": [path or null, ...]}");
        // All answers are checked before any is queued, so a bad entry leaves the queue as it was.
        for (const auto& a : body["answers"]) {
            if (!a.is_null() && !a.is_string()) return fail("each answer must be a path or null");
        }
        for (const auto& a : body["answers"])
            platform_.queueDialogAnswer(
                a.is_null() ? std::nullopt : std::optional<std::string>(a.get<std::string>()));
        return Json(nullptr);
    });
    debug("/debug/tray-click", [this](const Json& body) -> Result<Json> {
        // Without a rectangle in the body the platform's own is used, or a fixed one when it has
        // none. A given rectangle replaces it whole: {"rect": {"x": 100}} means 100, 0, 0, 0.
        TrayRect rect = platform_.trayRect().value_or(TrayRect{1780, 0, 40, 24});
        if (body.contains("rect") && body["rect"].is_object()) {
            const Json& r = body["rect"];
            rect = TrayRect{r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0),
                            r.value("height", 0.0)};
        }
        host_.onTrayActivate(rect);
        return Json(nullptr);
    });
    debug("/debug/focus-lost", [this](const Json& body) -> Result<Json> {
        const std::string window = body.value("window", std::string("popover"));
        // Other window names are accepted and do nothing.
        if (window == "popover") host_.onPopoverFocusLost();
        return Json(nullptr);
    });
    debug("/debug/main-focused", [this](const Json&) -> Result<Json> {
        host_.onMainFocused();
        return Json(nullptr);
    });
    debug("/debug/main-close", [this](const Json&) -> Result<Json> {
        host_.onMainCloseRequested();
        return Json(nullptr);
    });
    debug("/debug/menu", [this](const Json& body) -> Result<Json> {
        host_.onMenuItem(body.value("id", std::string()));
        return Json(nullptr);
    });
    debug("/debug/hotkey", [this](const Json&) -> Result<Json> {
        return Json{{"pressed", platform_.pressHotkey()}};
    });
    debug("/debug/run-timers", [this](const Json&) -> Result<Json> {
        return Json{{"ran", platform_.runTimers()}};
    });
    debug("/debug/page-loaded", [this](const Json& body) -> Result<Json> {
        host_.onPageLoaded(body.value("page", std::string()));
        return Json(nullptr);
    });
    debug("/debug/clear", [this](const Json&) -> Result<Json> {
        platform_.clearRecordings();
        return Json(nullptr);
    });
    debug("/debug/reopen-store", [this](const Json&) -> Result<Json> {
        (void)host_.store().open();
        // Sent whether or not the store opened, so the pages hear of a failed reopening too. The
        // outcome itself is in the reply's ready and problem fields.
        host_.platform().emitEvent("brightfold://data-changed");
        return Json{{"ready", host_.store().ready()},
                    {"problem", host_.store().loadProblem() ? Json(*host_.store().loadProblem())
                                                            : Json(nullptr)}};
    });
    debug("/debug/emit", [this](const Json& body) -> Result<Json> {
        if (!body.contains("event") || !body["event"].is_string())
            return fail("expected {\"event\": name}");
        host_.platform().emitEvent(body["event"].get<std::string>());
        return Json(nullptr);
    });

    // --- The pages and their assets (no token: the token is in the URL
    // fragment, which the browser never sends).
    srv.Get(R"(/.*)", [](const Request& req, Response& res) {
        // Routes are tried in the order they were registered and this pattern matches every path,
        // so a new GET route must be added above it. The root becomes a name without a leading
        // slash while other paths keep theirs, which is why both spellings of the index page are
        // compared below.
        std::string path = req.path == "/" ? "index.html" : req.path;
#if BRIGHTFOLD_HAVE_UI_ASSETS
        if (const UiAsset* asset = findUiAsset(path)) {
            res.set_content(std::string(asset->body), std::string(asset->mime));
            return;
        }
#endif
        if (path == "index.html" || path == "/index.html" || path == "/popover.html") {
            res.set_content(kPlaceholder, "text/html; charset=utf-8");
            return;
        }
        sendError(res, 404, "not found");
    });
}

}  // namespace brightfold::dev
