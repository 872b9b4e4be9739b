/*
 * Plays the part of the desktop: windows, tray, hotkey, dialogs, notifications and clipboard are
 * plain members that calls change and log. configure, setClock and queueDialogAnswer decide what
 * later calls answer, state gathers the result into one JSON object, and clearRecordings starts
 * the logs afresh. Focus gains, file changes, posted tasks and timers reach the application
 * through the dispatch loop, and event names go to the hub. Nothing here takes a lock, so calls on
 * one object must not overlap.
 */
#include "recording_platform.hpp"

#include <chrono>

namespace brightfold::dev {

namespace {

// These names are also the keys under `windows` in state and configure.
const char* windowName(WindowId id) { return id == WindowId::main ? "main" : "popover"; }

// Uses the words that parsePermission accepts, so a value read from state can be given back to
// configure.
const char* permissionName(NotificationPermission p) {
    switch (p) {
        case NotificationPermission::granted:
            return "granted";
        case NotificationPermission::denied:
            return "denied";
        case NotificationPermission::undetermined:
            return "undetermined";
    }
    return "undetermined";
}

// A JSON value that is not a string equals none of these words and ends in the failure.
Result<NotificationPermission> parsePermission(const Json& v) {
    if (v == "granted") return NotificationPermission::granted;
    if (v == "denied") return NotificationPermission::denied;
    if (v == "undetermined") return NotificationPermission::undetermined;
    return fail("expected \"granted\", \"denied\" or \"undetermined\"");
}

// Base64 with the standard alphabet and padding. Three bytes form a 24-bit number that is cut into
// four 6-bit indexes: 77, 97, 110 give 19, 22, 5, 46, which is TWFu.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Adding to i, rather than subtracting from the unsigned size, keeps the test right for empty
    // and very short input.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One byte left over gives two characters and two padding signs, two bytes give three and one:
    // 77 becomes TQ==, and 77, 97 become TWE=.
    if (i < bytes.size()) {
        unsigned v = bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= bytes[i + 1] << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

Json pointJson(const std::optional<Point>& p) {
    return p ? Json{{"x", p->x}, {"y", p->y}} : Json(nullptr);
}

// Only a missing key gives the fallback. A key that is present with another type, null included,
// throws, and configure turns that into a failed Status.
double num(const Json& obj, const char* key, double fallback) {
    if (!obj.contains(key)) return fallback;
    if (!obj.at(key).is_number())
        throw std::invalid_argument(std::string("`") + key + "` must be a number");
    return obj.at(key).get<double>();
}

// Fields left out take defaults, so an empty object is a 1920 by 1080 monitor at the origin with
// scale 1.
Monitor parseMonitor(const Json& m) {
    if (!m.is_object()) throw std::invalid_argument("a monitor must be an object");
    Monitor out{num(m, "x", 0), num(m, "y", 0), num(m, "width", 1920), num(m, "height", 1080),
                num(m, "scale", 1)};
    // The negated test refuses NaN as well, which a plain `scale <= 0` would let through.
    if (!(out.scale > 0)) throw std::invalid_argument("`scale` must be positive");
    return out;
}

}  // namespace

RecordingPlatform::RecordingPlatform(DispatchLoop& loop, EventHub& events, std::string dataDir)
    : loop_(loop), events_(events), dataDir_(std::move(dataDir)) {
    // Both windows are entered up front because state and focus walk this map and see only what is
    // in it. Neither has a position until moveTo sets one.
    windows_[WindowId::main] = RecordedWindow{true, false, false, std::nullopt, 980, 680, 1.0};
    windows_[WindowId::popover] = RecordedWindow{true, false, false, std::nullopt, 336, 460, 1.0};
}

bool RecordingPlatform::windowExists(WindowId id) { return win(id).exists; }

// Three answers: nullopt for a window that does not exist, otherwise whether it is shown.
std::optional<bool> RecordingPlatform::isVisible(WindowId id) {
    if (!win(id).exists) return std::nullopt;
    return win(id).visible;
}

// Showing does not give focus. A caller that wants both must show first, because focus ignores a
// hidden window.
void RecordingPlatform::show(WindowId id) {
    if (win(id).exists) win(id).visible = true;
}

void RecordingPlatform::hide(WindowId id) {
    auto& w = win(id);
    // Dropping the focus here too means that a later show and focus counts as a gain and calls the
    // listener again.
    w.visible = false;
    w.focused = false;
}

void RecordingPlatform::focus(WindowId id) {
    auto& w = win(id);
    if (!w.exists || !w.visible) return;
    const bool gained = !w.focused;
    // Focus is exclusive: the flag is set on this window and cleared on the others.
    for (auto& [other, ow] : windows_) ow.focused = other == id;
    if (gained && onFocusGained) {
        // The listener is copied and posted, so it runs as a task of its own and not inside the
        // caller, and replacing onFocusGained meanwhile does not affect it. Focusing a window that
        // already has the focus posts nothing.
        auto listener = onFocusGained;
        loop_.post([listener, id] { listener(id); });
    }
}

void RecordingPlatform::moveTo(WindowId id, double x, double y) { win(id).position = Point{x, y}; }

std::optional<double> RecordingPlatform::outerWidth(WindowId id) {
    if (!win(id).exists) return std::nullopt;
    // The stored width is unscaled and the answer is scaled: 336 at scale 2 gives 672.
    return win(id).width * win(id).scale;
}

std::optional<double> RecordingPlatform::scaleFactor(WindowId id) {
    if (!win(id).exists) return std::nullopt;
    return win(id).scale;
}

void RecordingPlatform::setActivationPolicy(ActivationPolicy p) {
    policy_ = p;
    // Every call is logged, even one that sets the policy already in force.
    policyLog_.push_back(p == ActivationPolicy::regular ? "regular" : "accessory");
}

void RecordingPlatform::resize(WindowId id, double width, double height) {
    win(id).width = width;
    win(id).height = height;
}

std::optional<std::vector<Monitor>> RecordingPlatform::monitors() {
    // A failed query is nullopt, which callers can tell from a list without monitors.
    if (monitorsFail_) return std::nullopt;
    return monitors_;
}

std::optional<Monitor> RecordingPlatform::primaryMonitor() {
    // configure takes an index without comparing it with the list, so the range is checked here:
    // index 1 with a single monitor gives nullopt.
    if (monitorsFail_ || !primary_ || *primary_ >= monitors_.size()) return std::nullopt;
    return monitors_[*primary_];
}

std::optional<Point> RecordingPlatform::cursorPosition() { return cursor_; }

bool RecordingPlatform::trayExists() { return trayExists_; }

void RecordingPlatform::setTrayTitle(const std::string& title) {
    // Without a tray, neither the current title nor the log changes.
    if (!trayExists_) return;
    trayTitle_ = title;
    trayTitleLog_.push_back(title);
}

std::optional<TrayRect> RecordingPlatform::trayRect() {
    if (!trayExists_) return std::nullopt;
    return trayRect_;
}

// The stored handler doubles as the registration flag, so there is no second value to keep in
// step.
bool RecordingPlatform::hotkeyRegistered() { return static_cast<bool>(hotkeyHandler_); }

Status RecordingPlatform::registerHotkey(std::function<void()> onPress) {
    // A configured refusal comes before the duplicate check. Either failure keeps the existing
    // handler and leaves the count alone.
    if (hotkeyRefusal_) return fail(*hotkeyRefusal_);
    if (hotkeyHandler_) return fail("shortcut ctrl+alt+s is already registered");
    hotkeyHandler_ = std::move(onPress);
    hotkeyRegistrations_++;
    return {};
}

Status RecordingPlatform::unregisterHotkey() {
    if (!hotkeyHandler_) return fail("shortcut ctrl+alt+s is not registered");
    hotkeyHandler_ = nullptr;
    return {};
}

std::optional<NotificationPermission> RecordingPlatform::notificationPermission() {
    return permission_;
}

std::optional<NotificationPermission> RecordingPlatform::requestNotificationPermission() {
    permissionRequests_++;
    // The prepared answer becomes the current permission, so notificationPermission reports it
    // from then on. The request is counted whatever the permission was before.
    permission_ = requestAnswer_;
    return permission_;
}

Status RecordingPlatform::showNotification(const std::string& title, const std::string& body) {
    if (notificationsFail_) return fail("the notification service is not available");
    // Only the failure switch refuses; the permission is not consulted here. The time comes from
    // now(), so a fixed clock gives predictable entries.
    notifications_.push_back({{"title", title}, {"body", body}, {"at", now()}});
    return {};
}

std::optional<std::string> RecordingPlatform::answerDialog(const char* kind,
                                                           const FileDialogOptions& o) {
    Json filters = Json::array();
    for (const auto& f : o.filters)
        filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
    // Logged before an answer is looked up, so a cancelled dialog is recorded too.
    dialogLog_.push_back(
        {{"kind", kind}, {"title", o.title}, {"defaultName", o.defaultName}, {"filters", filters}});
    if (dialogAnswers_.empty()) return std::nullopt;  // no answer queued: the user cancels
    // Open and save dialogs share one queue and use it up in the order it was filled, whichever
    // kind asks.
    auto answer = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    return answer;
}

std::optional<std::string> RecordingPlatform::openFileDialog(const FileDialogOptions& o) {
    return answerDialog("open", o);
}

std::optional<std::string> RecordingPlatform::saveFileDialog(const FileDialogOptions& o) {
    return answerDialog("save", o);
}

Status RecordingPlatform::writeClipboardImage(const std::vector<std::uint8_t>& png) {
    // Only the latest image is kept, while the counter covers each write since the last
    // clearRecordings.
    clipboard_ = png;
    clipboardWrites_++;
    return {};
}

std::optional<bool> RecordingPlatform::launchAtLoginEnabled() { return launchAtLogin_; }

Status RecordingPlatform::setLaunchAtLogin(bool enabled) {
    launchAtLogin_ = enabled;
    return {};
}

Status RecordingPlatform::openUrl(const std::string& url) {
    openedUrls_.push_back(url);
    return {};
}

Status RecordingPlatform::revealFile(const std::string& path) {
    revealedFiles_.push_back(path);
    return {};
}

Result<std::string> RecordingPlatform::dataDirectory() { return dataDir_; }

void RecordingPlatform::watchFile(const std::string& path, std::function<void()> onChange) {
    watchedFiles_.push_back(path);
    auto* loop = &loop_;
    // FileWatch calls back on its own thread, so the wrapper only posts onChange to the loop,
    // where it runs in turn with other tasks. The loop must outlive the watch, since the wrapper
    // holds its bare address.
    fileWatches_.push_back(std::make_unique<FileWatch>(
        path, [loop, onChange = std::move(onChange)] { loop->post(onChange); }));
}

void RecordingPlatform::emitEvent(const std::string& name) {
    eventLog_.push_back(name);
    events_.publish(name);
}

void RecordingPlatform::quit(int status) {
    // Recorded before the listener runs, which happens inside this call; with no listener the
    // status is merely kept.
    quitStatus_ = status;
    if (onQuit) onQuit(status);
}

TimeMs RecordingPlatform::now() {
    // A fixed time set by setClock wins over the system clock.
    if (fixedNow_) return *fixedNow_;
    using namespace std::chrono;
    return static_cast<TimeMs>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double RecordingPlatform::monotonicMs() {
    if (fixedMonotonic_) return *fixedMonotonic_;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
        .count();
}

void RecordingPlatform::postToMain(std::function<void()> task) { loop_.post(std::move(task)); }

void RecordingPlatform::every(double intervalMs, std::function<void()> task) {
    // runTimers needs a task of its own to call, so the copy must be taken before the move below.
    timers_.push_back(task);
    loop_.every(intervalMs, std::move(task));
}

// Takes a snapshot of settings, current values and logs. An unset optional appears as null and its
// key stays, so readers need not test for missing keys.
Json RecordingPlatform::state() const {
    Json windows = Json::object();
    for (const auto& [id, w] : windows_) {
        windows[windowName(id)] = {{"exists", w.exists},   {"visible", w.visible},
                                   {"focused", w.focused}, {"position", pointJson(w.position)},
                                   {"width", w.width},     {"height", w.height},
                                   {"scale", w.scale}};
    }
    Json monitors = Json::array();
    for (const auto& m : monitors_)
        monitors.push_back(
            {{"x", m.x}, {"y", m.y}, {"width", m.width}, {"height", m.height}, {"scale", m.scale}});
    Json answers = Json::array();
    // A queued cancel shows as null, in its place among the paths.
    for (const auto& a : dialogAnswers_) answers.push_back(a ? Json(*a) : Json(nullptr));
    // now and monotonicMs are not const, hence the cast; neither changes a member.
    auto* self = const_cast<RecordingPlatform*>(this);
    return {
        {"trayExists", trayExists_},
        {"trayTitle", trayTitle_},
        {"trayTitles", trayTitleLog_},
        {"trayRect", trayRect_ ? Json{{"x", trayRect_->x},
                                      {"y", trayRect_->y},
                                      {"width", trayRect_->width},
                                      {"height", trayRect_->height}}
                               : Json(nullptr)},
        {"windows", windows},
        {"activationPolicy", policy_ == ActivationPolicy::regular ? "regular" : "accessory"},
        {"activationPolicies", policyLog_},
        {"monitors", monitors},
        {"primaryMonitor", primary_ ? Json(*primary_) : Json(nullptr)},
        {"monitorsFail", monitorsFail_},
        {"cursor", pointJson(cursor_)},
        {"hotkey",
         {{"registered", static_cast<bool>(hotkeyHandler_)},
          {"registrations", hotkeyRegistrations_},
          {"refusal", hotkeyRefusal_ ? Json(*hotkeyRefusal_) : Json(nullptr)}}},
        {"notificationPermission", permissionName(permission_)},
        {"notificationRequestAnswer", permissionName(requestAnswer_)},
        {"notificationsFail", notificationsFail_},
        {"permissionRequests", permissionRequests_},
        {"notifications", notifications_},
        {"fileDialogs", dialogLog_},
        {"watchedFiles", watchedFiles_},
        {"pendingDialogAnswers", answers},
        {"clipboard",
         {{"writes", clipboardWrites_},
          {"bytes", clipboard_.size()},
          {"base64", base64(clipboard_)}}},
        {"launchAtLogin", launchAtLogin_},
        {"openedUrls", openedUrls_},
        {"revealedFiles", revealedFiles_},
        {"events", eventLog_},
        {"quitStatus", quitStatus_ ? Json(*quitStatus_) : Json(nullptr)},
        {"restartRequests", restartRequests_},
        {"clock",
         {{"now", self->now()},
          {"monotonic", self->monotonicMs()},
          {"fixed", fixedNow_.has_value()},
          {"fixedMonotonic", fixedMonotonic_.has_value()}}},
        {"timers", timers_.size()},
        {"dataDir", dataDir_},
    };
}

// Applies the settings named in `s` and leaves the others as they are. An unknown key or a wrong
// type fails the whole call: {"trayExists": true, "launchAtLogin": 1} changes neither, because 1
// is not a boolean.
Status RecordingPlatform::configure(const Json& s) {
    if (!s.is_object()) return fail("expected a JSON object");
    // Parse everything first so that a bad value applies nothing.
    try {
        // These copies start from the current values, so a setting not named is written back
        // unchanged at the end.
        auto monitors = monitors_;
        auto primary = primary_;
        auto monitorsFail = monitorsFail_;
        auto cursor = cursor_;
        auto trayExists = trayExists_;
        auto trayRect = trayRect_;
        auto windows = windows_;
        auto refusal = hotkeyRefusal_;
        auto permission = permission_;
        auto requestAnswer = requestAnswer_;
        auto notificationsFail = notificationsFail_;
        auto launchAtLogin = launchAtLogin_;
        auto boolean = [](const Json& v, const char* key) {
            if (!v.is_boolean())
                throw std::invalid_argument(std::string("`") + key + "` must be a boolean");
            return v.get<bool>();
        };
        for (const auto& [key, v] : s.items()) {
            if (key == "monitors") {
                if (!v.is_array()) throw std::invalid_argument("`monitors` must be a list");
                // The given list replaces the old one as a whole. The primary index is not
                // adjusted to it.
                monitors.clear();
                for (const auto& m : v) monitors.push_back(parseMonitor(m));
            } else if (key == "primaryMonitor") {
                if (v.is_null()) {
                    primary.reset();
                } else if (v.is_number_unsigned()) {
                    // A negative or fractional number is not an unsigned one and is refused below.
                    primary = v.get<size_t>();
                } else {
                    throw std::invalid_argument("`primaryMonitor` must be an index or null");
                }
            } else if (key == "monitorsFail") {
                monitorsFail = boolean(v, "monitorsFail");
            } else if (key == "cursor") {
                if (v.is_null()) {
                    cursor.reset();
                } else {
                    cursor = Point{num(v, "x", 0), num(v, "y", 0)};
                }
            } else if (key == "trayExists") {
                trayExists = boolean(v, "trayExists");
            } else if (key == "trayRect") {
                if (v.is_null()) {
                    trayRect.reset();
                } else {
                    trayRect = TrayRect{num(v, "x", 0), num(v, "y", 0), num(v, "width", 0),
                                        num(v, "height", 0)};
                }
            } else if (key == "windows") {
                if (!v.is_object()) throw std::invalid_argument("`windows` must be an object");
                for (const auto& [name, w] : v.items()) {
                    if (name != "main" && name != "popover")
                        throw std::invalid_argument("unknown window " + name);
                    // Refers into the copied map, so an error in a later entry leaves the real
                    // windows untouched. Fields not given keep their present values.
                    auto& target = windows[name == "main" ? WindowId::main : WindowId::popover];
                    if (!w.is_object()) throw std::invalid_argument("a window must be an object");
                    // `w` is const, and indexing a const Json with a missing key is undefined, so
                    // contains has to come first.
                    if (w.contains("exists")) target.exists = boolean(w["exists"], "exists");
                    if (w.contains("visible")) target.visible = boolean(w["visible"], "visible");
                    // Sets the bare flag: unlike focus, this neither clears the other window's
                    // flag nor calls onFocusGained.
                    if (w.contains("focused")) target.focused = boolean(w["focused"], "focused");
                    target.width = num(w, "width", target.width);
                    target.height = num(w, "height", target.height);
                    target.scale = num(w, "scale", target.scale);
                }
            } else if (key == "hotkeyRefusal") {
                if (v.is_null()) {
                    refusal.reset();
                } else if (v.is_string()) {
                    // registerHotkey will return this text as its error; a handler registered
                    // earlier stays in place.
                    refusal = v.get<std::string>();
                } else {
                    throw std::invalid_argument("`hotkeyRefusal` must be a text or null");
                }
            } else if (key == "notificationPermission" || key == "notificationRequestAnswer") {
                auto p = parsePermission(v);
                // Rethrown as an exception so that it reaches the same catch as other bad values,
                // with the key in front.
                if (!p) throw std::invalid_argument("`" + key + "`: " + p.error());
                (key == "notificationPermission" ? permission : requestAnswer) = p.value();
            } else if (key == "notificationsFail") {
                notificationsFail = boolean(v, "notificationsFail");
            } else if (key == "launchAtLogin") {
                launchAtLogin = boolean(v, "launchAtLogin");
            } else {
                throw std::invalid_argument("unknown setting `" + key + "`");
            }
        }
        // Reached only when every key has been accepted. An assignment moved up into the loop
        // would break the rule that a bad value applies nothing.
        monitors_ = std::move(monitors);
        primary_ = primary;
        monitorsFail_ = monitorsFail;
        cursor_ = cursor;
        trayExists_ = trayExists;
        trayRect_ = trayRect;
        windows_ = std::move(windows);
        hotkeyRefusal_ = refusal;
        permission_ = permission;
        requestAnswer_ = requestAnswer;
        notificationsFail_ = notificationsFail;
        launchAtLogin_ = launchAtLogin;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return {};
}

// For each clock, a number fixes it, any other value such as null returns it to real time, and a
// missing key leaves it alone.
void RecordingPlatform::setClock(const Json& clock) {
    if (clock.contains("now")) {
        if (clock["now"].is_number()) {
            fixedNow_ = clock["now"].get<double>();
        } else {
            fixedNow_.reset();
        }
    }
    if (clock.contains("monotonic")) {
        if (clock["monotonic"].is_number()) {
            fixedMonotonic_ = clock["monotonic"].get<double>();
        } else {
            fixedMonotonic_.reset();
        }
    }
    // Handled last, so it builds on values set in the same call: now 1000 with advance 500 gives
    // 1500.
    if (clock.contains("advance") && clock["advance"].is_number()) {
        double by = clock["advance"].get<double>();
        // now() yields the fixed or the real time, so advancing a running clock also freezes it.
        // Timers on the loop keep to real time; runTimers fires them by hand.
        fixedNow_ = now() + by;
        fixedMonotonic_ = monotonicMs() + by;
    }
}

// A nullopt is a cancel that holds its place in the queue, so a path, a cancel and another path
// can be lined up for three dialogs.
void RecordingPlatform::queueDialogAnswer(std::optional<std::string> path) {
    dialogAnswers_.push_back(std::move(path));
}

// Empties logs, the clipboard image and the counters below. Configured settings, the tray title,
// queued dialog answers, the registered hotkey, watched files, the quit status and the restart
// count all stay.
void RecordingPlatform::clearRecordings() {
    trayTitleLog_.clear();
    policyLog_.clear();
    notifications_ = Json::array();
    dialogLog_ = Json::array();
    openedUrls_.clear();
    revealedFiles_.clear();
    eventLog_.clear();
    clipboard_.clear();
    clipboardWrites_ = 0;
    permissionRequests_ = 0;
    hotkeyRegistrations_ = 0;
}

bool RecordingPlatform::pressHotkey() {
    if (!hotkeyHandler_) return false;
    // The handler may unregister the hotkey while it runs, which would destroy the function being
    // executed, so a copy is called. It runs on the calling thread and is not posted.
    auto handler = hotkeyHandler_;
    handler();
    return true;
}

size_t RecordingPlatform::runTimers() {
    // A task may call every and so grow timers_ during the walk, which would invalidate the
    // iteration. Timers added that way wait for the next call and are not in the returned count.
    auto timers = timers_;
    // Each task runs once, due or not, on the calling thread; the loop's own schedule does not
    // shift.
    for (auto& t : timers) t();
    return timers.size();
}

}  // namespace brightfold::dev
