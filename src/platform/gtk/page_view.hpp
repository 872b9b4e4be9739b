// The web views that show the two pages: one shared WebKit context serving the
// embedded pages from the brightfold:// scheme, the command bridge (the
// "brightfold" script message handler, answered with a reply envelope) and a
// navigation policy that keeps every view on the app's own pages.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold::gtk {

// Origin of the embedded pages: brightfold://app/<path>.
inline constexpr const char* kPageScheme = "brightfold";
inline constexpr const char* kPageHost = "app";

// A command request from a page; `reply` must be called exactly once (it may
// be called later, from the main loop).
using BridgeHandler = std::function<void(const std::string& cmd, const Json& args,
                                         std::function<void(Result<Json>)> reply)>;
// An outside address the user asked for (a link click); opened elsewhere.
using ExternalLinkHandler = std::function<void(const std::string& uri)>;

struct PageViewOptions {
    bool automation = false;   // created for a WebDriver session
    bool transparent = false;  // page drawn over the window's background
    // A view whose web process this one shares (both pages then live in one
    // process); null for the first view.
    WebKitWebView* related = nullptr;
};

// Creates the shared web context once: registers the brightfold:// scheme
// (secure, CORS-enabled so module scripts load), refuses all network access
// for the pages, and optionally allows WebDriver automation.
WebKitWebContext* sharedWebContext(bool allowAutomation);

// A web view for one page, wired to the bridge and the navigation policy.
// The returned widget is floating (owned by the container it is added to).
WebKitWebView* createPageView(const PageViewOptions& options, BridgeHandler bridge,
                              ExternalLinkHandler external);

// The pages run their scripts in the engine's interpreter, without its
// just-in-time compiler: they are small, they sit in memory all day, and the
// compiler's code and executable memory cost more than it saves them. Called
// before the first view is made (the web process takes this process's
// environment when it starts); a value the user set is kept.
void preferScriptInterpreter();

// Programs this app starts (a browser, the file manager) get the
// environment without that setting.
GAppLaunchContext* childLaunchContext();

// Takes the setting out of this process's environment again, for a program
// that inherits it whole (the new version an update starts).
void restoreScriptEngineEnvironment();

// Loads brightfold://app/<page>.
void loadPage(WebKitWebView* view, const std::string& page);

// True for a URI that belongs to the embedded pages.
bool isAppUri(const char* uri);

// Runs a small script in the page (events, tests); errors are ignored.
void runScript(WebKitWebView* view, const std::string& script);

}  // namespace brightfold::gtk
