// The embedded pages in WebKitGTK: scheme handler, bridge and navigation policy.
#include "platform/gtk/page_view.hpp"

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "core/bridge_request.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/ui_pages.hpp"

namespace brightfold::gtk {

namespace {

struct ViewHooks {
    BridgeHandler bridge;
    ExternalLinkHandler external;
};

void serveAsset(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!isAppUri(uri)) {
        GErrorPtr error(
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "Not an app page"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string_view wanted = path ? path : "";
    while (!wanted.empty() && wanted.front() == '/') wanted.remove_prefix(1);
    if (wanted.empty()) wanted = "index.html";

    std::optional<PageAsset> asset = findPageAsset(wanted);
    if (!asset) {
        GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such page: %.*s",
                                    static_cast<int>(wanted.size()), wanted.data()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The bodies are static data inside the executable: no copy, no free.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
        asset->body.data(), static_cast<gssize>(asset->body.size()), nullptr));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->body.size())));
    std::string mime(asset->mime);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Only http(s) and mailto addresses are handed to the system; anything else a
// page might try (file:, data:, javascript:, other schemes) goes nowhere.
bool isExternalUri(const char* uri) {
    if (!uri) return false;
    GCharPtr scheme(g_uri_parse_scheme(uri));
    if (!scheme) return false;
    return g_ascii_strcasecmp(scheme.get(), "http") == 0 ||
           g_ascii_strcasecmp(scheme.get(), "https") == 0 ||
           g_ascii_strcasecmp(scheme.get(), "mailto") == 0;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* hooks = static_cast<ViewHooks*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isAppUri(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Everything else stays out of the app's windows. A link the user clicked
    // (or a window a page asked for) opens in the system browser.
    const bool userAsked =
        webkit_navigation_action_is_user_gesture(action) ||
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (userAsked && isExternalUri(uri) && hooks->external) hooks->external(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Turns the reply of a command into the envelope the page reads:
// {ok:true,value} or {ok:false,error}, sent as JSON text. The page parses it
// with JSON.parse; building it as script objects here instead would cost a
// script heap in this process and a structured copy of every object, which
// for a large view is most of the round trip.
void sendReply(WebKitScriptMessageReply* reply, JSCContext* context, const Result<Json>& result) {
    Json envelope = Json::object();
    if (result.ok()) {
        envelope["ok"] = true;
        envelope["value"] = result.value();
    } else {
        envelope["ok"] = false;
        envelope["error"] = result.error();
    }
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    auto* hooks = static_cast<ViewHooks*>(data);
    JSCContext* context = jsc_value_get_context(message);

    // The page sends its request as JSON text; an object is read too.
    GCharPtr text(jsc_value_is_string(message) ? jsc_value_to_string(message)
                                               : jsc_value_to_json(message, 0));
    Result<BridgeRequest> request =
        text ? readBridgeRequest(text.get()) : Result<BridgeRequest>(fail("no JSON"));
    if (!request) {
        sendReply(reply, context,
                  fail("malformed request: expected {cmd, args} (" + request.error() + ")"));
        return TRUE;
    }
    std::string cmd = std::move(request.value().cmd);
    Json args = std::move(request.value().args);

    // The reply may come later (network-bound commands): hold the reply and
    // the JS context until then, and answer exactly once.
    struct Pending {
        Pending(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        WebKitScriptMessageReply* reply;
        GObjectPtr<JSCContext> context;
        bool done = false;
        ~Pending() {
            if (!done) webkit_script_message_reply_return_error_message(reply, "command dropped");
            webkit_script_message_reply_unref(reply);
        }
    };
    auto pending = std::make_shared<Pending>(reply, context);
    hooks->bridge(cmd, args, [pending](Result<Json> result) {
        if (pending->done) return;
        pending->done = true;
        sendReply(pending->reply, pending->context.get(), result);
    });
    return TRUE;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
    // The pages are an app, not documents: no "Back", "Reload" or "Inspect".
    return TRUE;
}

}  // namespace

namespace {
constexpr const char* kScriptJitVariable = "JSC_useJIT";
bool scriptJitOffByUs = false;
}  // namespace

void preferScriptInterpreter() {
    if (g_getenv(kScriptJitVariable)) return;
    g_setenv(kScriptJitVariable, "false", TRUE);
    scriptJitOffByUs = true;
}

GAppLaunchContext* childLaunchContext() {
    GAppLaunchContext* context = g_app_launch_context_new();
    if (scriptJitOffByUs) g_app_launch_context_unsetenv(context, kScriptJitVariable);
    return context;
}

void restoreScriptEngineEnvironment() {
    if (!scriptJitOffByUs) return;
    g_unsetenv(kScriptJitVariable);
    scriptJitOffByUs = false;
}

bool isAppUri(const char* uri) {
    if (!uri) return false;
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return false;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    const bool ok = scheme && host && std::strcmp(scheme, kPageScheme) == 0 &&
                    std::strcmp(host, kPageHost) == 0 && g_uri_get_userinfo(parsed) == nullptr &&
                    g_uri_get_port(parsed) == -1;
    g_uri_unref(parsed);
    return ok;
}

WebKitWebContext* sharedWebContext(bool allowAutomation) {
    static WebKitWebContext* context = [allowAutomation] {
        // Ephemeral: the pages keep their data in the app's own store, so
        // nothing of WebKit's needs to reach the disk.
        WebKitWebContext* ctx = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        webkit_web_context_register_uri_scheme(ctx, kPageScheme, serveAsset, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
        webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
        // The pages never reach the network: every web request goes to a
        // proxy address where nothing listens (the Stripe relay runs in
        // the host, outside WebKit).
        WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(ctx);
        WebKitNetworkProxySettings* proxy =
            webkit_network_proxy_settings_new("http://127.0.0.1:9", nullptr);
        webkit_website_data_manager_set_network_proxy_settings(
            data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
        if (allowAutomation) webkit_web_context_set_automation_allowed(ctx, TRUE);
        return ctx;
    }();
    return context;
}

WebKitWebView* createPageView(const PageViewOptions& options, BridgeHandler bridge,
                              ExternalLinkHandler external) {
    WebKitWebContext* context = sharedWebContext(options.automation);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "allow-file-access-from-file-urls", FALSE,
        "allow-universal-access-from-file-urls", FALSE, "enable-html5-database", FALSE,
        "enable-page-cache", FALSE, nullptr);

    // A related view takes its context, its web process and whether it is
    // controlled by automation from the view it is related to.
    auto* view = options.related
                     ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                                    options.related, "settings", settings,
                                                    "user-content-manager", content, nullptr))
                     : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                    "settings", settings, "user-content-manager",
                                                    content, "is-controlled-by-automation",
                                                    options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);

    auto* hooks = new ViewHooks{std::move(bridge), std::move(external)};
    g_object_set_data_full(G_OBJECT(view), "brightfold-hooks", hooks,
                           [](gpointer p) { delete static_cast<ViewHooks*>(p); });

    webkit_user_content_manager_register_script_message_handler_with_reply(content, "brightfold",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received", G_CALLBACK(onScriptMessage),
                     hooks);
    g_object_unref(content);  // the view holds it

    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), hooks);
    g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);

    if (options.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    return view;
}

void loadPage(WebKitWebView* view, const std::string& page) {
    const std::string uri = std::string(kPageScheme) + "://" + kPageHost + "/" + page;
    webkit_web_view_load_uri(view, uri.c_str());
}

void runScript(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace brightfold::gtk
