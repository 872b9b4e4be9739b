/*
 * Ties the platform, the document store and the command registry together, and routes platform
 * events to them. Construction builds the notifier, the store and the context that the command
 * groups share; start() then opens the store, watches its file and registers the commands. From
 * there on pages work through dispatch, and their start-up duties run when onPageLoaded hears of
 * them, which the page_ready command also calls. Handlers given to the platform and the registry
 * hold references to this Host or its parts, so those must live as long as the handlers can run.
 */
#include "host/host.hpp"

#include "app/app_info.hpp"
#include "app/duties.hpp"
#include "app/modules.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/store/store_banner.hpp"
#include "host/file_commands.hpp"
#include "host/host_args.hpp"

namespace brightfold {

namespace {

// Returns an empty path when there is no data directory; start() then sets up no file watch. The
// slash is added only where it is lacking, so "/a" and "/a/" lead to the same file.
std::string dataFilePath(Platform& platform) {
    auto dir = platform.dataDirectory();
    if (!dir) return {};
    std::string path = dir.value();
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kDataFileName;
}

const Json kNothing = nullptr;

}  // namespace

Host::Host(Platform& platform, StripeAdapters stripe) : Host(platform, stripe, posixFileSystem()) {}

// The store is given *notifier_, and the context *store_ and *notifier_. C++ initialises members
// in the order the class declares them, not in the order of this list, so the declarations must
// keep notifier_, store_, context_ in that order.
Host::Host(Platform& platform, StripeAdapters stripe, FileSystem& fileSystem)
    : platform_(platform),
      notifier_(std::make_unique<Notifier>(platform)),
      store_(std::make_unique<DocumentStore>(platform, *notifier_, dataFilePath(platform),
                                             fileSystem)),
      context_(std::make_unique<AppContext>(
          AppContext{platform, *store_, *notifier_, stripe.keyStore, stripe.relay, stripe.sync})) {}

Host::~Host() = default;

// Works once: a second call fails before it touches anything, which keeps the file from being
// watched twice and the commands from being registered twice. The store is opened before
// registration, so a command finds the outcome of the load already settled.
Status Host::start() {
    if (started_) return fail("already started");
    started_ = true;
    platform_.setActivationPolicy(ActivationPolicy::accessory);
    // A problem with the stored file is shown to the user and readable by the
    // pages (store_status); the app still starts.
    (void)store_->open();
    // A restore or a sync tool may change the file while the app runs.
    if (!store_->filePath().empty())
        platform_.watchFile(store_->filePath(), [this] { (void)store_->reloadIfChanged(); });
    // The first two groups are defined below and capture what they need from this Host. The others
    // receive the registry and the context, through which they reach the platform, the store and
    // the Stripe adapters.
    registerHostCommands();
    registerAppCommands();
    registerPopoverCommands(commands_, *context_);
    registerDashboardCommands(commands_, *context_);
    registerIncomeCommands(commands_, *context_);
    registerPaymentCommands(commands_, *context_);
    registerGoalCommands(commands_, *context_);
    registerMovementsCommands(commands_, *context_);
    registerStripeCommands(commands_, *context_);
    registerSettingsCommands(commands_, *context_);
    registerShareCommands(commands_, *context_);
    registerUpdateCommands(commands_, *context_);
    registerImportCommands(commands_, *context_);
    return {};
}

// popoverState_ is shared with onPopoverFocusLost, which notes there when the popover was last
// hidden.
void Host::onTrayActivate(const TrayRect& rect) { toggle_popover(platform_, popoverState_, rect); }

// An id other than these two has no effect.
void Host::onMenuItem(const std::string& id) {
    if (id == "open") {
        show_main(platform_);
    } else if (id == "quit") {
        platform_.quit(0);
    }
}

void Host::onPopoverFocusLost() {
    platform_.hide(WindowId::popover);
    // Uses the monotonic clock because the wall clock can be set forward or back, which would
    // distort the time since hiding.
    popoverState_.markHidden(platform_.monotonicMs());
}

// Closing only hides the window. mainPageLoaded_ stays true, so the next focus syncs without
// waiting for the page to report again.
void Host::onMainCloseRequested() {
    platform_.hide(WindowId::main);
    platform_.setActivationPolicy(ActivationPolicy::accessory);
}

void Host::onMainFocused() {
    // Before the main page has reported, focus does nothing; onPageLoaded makes the first sync
    // itself.
    if (mainPageLoaded_) syncStripeQuietly(*context_);
}

// May run more than once for the same page, for instance after a reload. The tray title, the sync
// and the popover's start duties are then repeated; the first-launch step and the hourly timer
// have flags against that.
void Host::onPageLoaded(const std::string& page) {
    // The very first launch shows the main window, whichever page starts
    // first (a desktop makes the main page only when its window is shown).
    DataDocument& doc = store_->doc();
    // While the store is not ready the step is skipped and the flag left alone, so a later page
    // load can still take it. The flag is set before the window opens, so a page load that the
    // opening brings about does not enter here again.
    if (store_->ready() && !doc.settings.firstLaunchDone) {
        doc.settings.firstLaunchDone = true;
        (void)store_->save();
        open_main_window(platform_);
    }
    if (page == "main") {
        mainPageLoaded_ = true;
        store_->pushTrayTitle();
        syncStripeQuietly(*context_);
    } else if (page == "popover") {
        runPopoverStartDuties(commands_, *context_);
        // Without the flag each further load of the popover page would add another timer, and the
        // duties would run several times per interval.
        if (!hourlyTimerStarted_) {
            hourlyTimerStarted_ = true;
            platform_.every(kDutyIntervalMs, [this] { runHourlyDuties(*context_); });
        }
    }
}

// A key press brings no tray rectangle, hence the separate function, which is not handed
// popoverState_ either.
void Host::onHotkeyPressed() { toggle_popover_from_hotkey(platform_); }

// The rfind call, limited to position 0, is a prefix test. A "stripe_" name that nobody registered
// gets a plain refusal here; other unknown names are left to the registry. `reply` is used on one
// path only: called here, or moved on.
void Host::dispatch(const std::string& name, const Json& args, CommandReply reply) {
    if (!commands_.has(name) && name.rfind("stripe_", 0) == 0) {
        reply(fail("not available yet"));
        return;
    }
    commands_.dispatch(name, args, std::move(reply));
}

void Host::registerHostCommands() {
    // A lambda that captures `p` by reference is bound to the platform object, not to this local
    // name, so it stays valid after the function returns for as long as the platform lives.
    Platform& p = platform_;

    // Added with addRaw so that the handler picks the moment of its reply: it answers first, since
    // after quit there may be no page left to take it.
    commands_.addRaw<NoArgs, std::nullptr_t>("quit_app", [&p](const Json&, CommandReply reply) {
        reply(kNothing);
        p.quit(0);
    });
    commands_.addSyncRaw<NoArgs, std::nullptr_t>("hide_popover",
                                                 [&p](const Json&) -> Result<std::nullptr_t> {
                                                     // With no popover window there is nothing to hide,
                                                     // and the command still succeeds.
                                                     if (p.windowExists(WindowId::popover))
                                                         p.hide(WindowId::popover);
                                                     return nullptr;
                                                 });
    commands_.addSyncRaw<TrayTitleArgs, std::nullptr_t>(
        "set_tray_title", [&p](const Json& args) -> Result<std::nullptr_t> {
            auto title = stringArg(args, "title");
            if (!title) return fail(title.error());
            // The argument is checked even without a tray; only the update is skipped then.
            if (p.trayExists()) p.setTrayTitle(title.value());
            return nullptr;
        });
    commands_.addSyncRaw<TextFileArgs, std::string>("read_text_file",
                                                    [](const Json& args) -> Result<std::string> {
                                                        auto path = stringArg(args, "path");
                                                        if (!path) return fail(path.error());
                                                        auto text = readTextFile(path.value());
                                                        if (!text) return fail(text.error());
                                                        return std::move(text).value();
                                                    });
    commands_.addSyncRaw<TextFileArgs, std::nullptr_t>(
        "write_text_file", [](const Json& args) -> Result<std::nullptr_t> {
            auto path = stringArg(args, "path");
            if (!path) return fail(path.error());
            auto contents = stringArg(args, "contents");
            if (!contents) return fail(contents.error());
            if (Status s = writeWholeFile(path.value(), contents.value()); !s)
                return fail(s.error());
            return nullptr;
        });
    commands_.addSyncRaw<BinaryFileArgs, std::nullptr_t>(
        "write_binary_file", [](const Json& args) -> Result<std::nullptr_t> {
            auto path = stringArg(args, "path");
            if (!path) return fail(path.error());
            auto data = stringArg(args, "dataBase64");
            if (!data) return fail(data.error());
            // Decoded in full before the file is opened, so invalid Base64 leaves an existing file
            // as it was.
            auto bytes = decodeBase64Strict(data.value());
            if (!bytes) return fail(bytes.error());
            const auto& b = bytes.value();
            if (Status s = writeWholeFile(path.value(),
                                          {reinterpret_cast<const char*>(b.data()), b.size()});
                !s)
                return fail(s.error());
            return nullptr;
        });
    commands_.addSyncRaw<NoArgs, std::nullptr_t>("open_main_window",
                                                 [&p](const Json&) -> Result<std::nullptr_t> {
                                                     open_main_window(p);
                                                     return nullptr;
                                                 });
    commands_.addSyncRaw<NoArgs, std::nullptr_t>(
        "reveal_data_file", [&p](const Json&) -> Result<std::nullptr_t> {
            // Asks for the directory again instead of using the store's path, because dataFilePath
            // drops the error that should reach the page here.
            auto dir = p.dataDirectory();
            if (!dir) return fail(dir.error());
            std::string path = dir.value();
            if (!path.empty() && path.back() != '/') path += '/';
            if (Status s = p.revealFile(path + kDataFileName); !s) return fail(s.error());
            return nullptr;
        });
    commands_.addSyncRaw<HotkeyArgs, std::nullptr_t>(
        "set_hotkey_enabled", [this](const Json& args) -> Result<std::nullptr_t> {
            auto enabled = boolArg(args, "enabled");
            if (!enabled) return fail(enabled.error());
            if (enabled.value()) {
                // Enabling twice registers once and succeeds both times. Disabling has no such
                // check and passes on whatever error unregisterHotkey gives.
                if (platform_.hotkeyRegistered()) return nullptr;
                if (Status s = platform_.registerHotkey([this] { onHotkeyPressed(); }); !s)
                    return fail(s.error());
            } else {
                if (Status s = platform_.unregisterHotkey(); !s) return fail(s.error());
            }
            return nullptr;
        });
}

void Host::registerAppCommands() {
    Platform& p = platform_;
    DocumentStore& store = *store_;

    // The document exactly as a save would write it under "data".
    commands_.addSyncRaw<NoArgs, Json>(
        "document_get", [&store](const Json&) -> Result<Json> { return toJson(store.doc()); });
    // The shared clock the pages re-render with (every 30 s).
    commands_.addSyncRaw<NoArgs, TimeMs>("clock_now",
                                         [&p](const Json&) -> Result<TimeMs> { return p.now(); });
    commands_.addSyncRaw<NoArgs, Json>("store_status", [&store](const Json&) -> Result<Json> {
        // `problem` is null rather than left out when there is none, so a page finds the same
        // three keys either way.
        return Json{{"ready", store.ready()},
                    {"problem", store.loadProblem() ? Json(*store.loadProblem()) : Json(nullptr)},
                    {"path", store.filePath()}};
    });
    // The damaged-file banner of the main window (null when all is well),
    // and its button: the file kept aside, shown in the file manager.
    commands_.addSyncRaw<NoArgs, std::optional<StoreBanner>>(
        "store_banner",
        [&store](const Json&) -> Result<std::optional<StoreBanner>> { return storeBanner(store); });
    commands_.addSyncRaw<NoArgs, std::nullptr_t>(
        "reveal_kept_file", [&p, &store](const Json&) -> Result<std::nullptr_t> {
            // Has to come before the path is dereferenced below, as there may be none.
            if (!store.keptAsidePath()) return fail("No copy of the data file was kept aside");
            if (Status s = p.revealFile(*store.keptAsidePath()); !s) return fail(s.error());
            return nullptr;
        });
    commands_.addSyncRaw<NoArgs, Json>("app_info", [](const Json&) -> Result<Json> {
        return Json{{"name", kAppName}, {"version", kAppVersion}, {"identifier", kAppId}};
    });
    // The popover's quick actions: the main window first, then the request.
    const auto request = [&p](std::string event) {
        // The event name is moved into the returned handler, because the parameter is gone once
        // `request` returns and a reference to it would dangle.
        return [&p, event = std::move(event)](const Json&) -> Result<std::nullptr_t> {
            open_main_window(p);
            p.emitEvent(event);
            return nullptr;
        };
    };
    commands_.addSyncRaw<NoArgs, std::nullptr_t>("request_add_income",
                                                 request("brightfold://add-income"));
    commands_.addSyncRaw<NoArgs, std::nullptr_t>("request_add_payment",
                                                 request("brightfold://add-payment"));
    commands_.addSyncRaw<NoArgs, std::nullptr_t>("request_share", request("brightfold://share"));
    commands_.addSyncRaw<PageReadyArgs, std::nullptr_t>(
        "page_ready", [this](const Json& args) -> Result<std::nullptr_t> {
            auto page = stringArg(args, "page");
            if (!page) return fail(page.error());
            // Checked before the call, since onPageLoaded would take its first-launch step for any
            // name.
            if (page.value() != "main" && page.value() != "popover")
                return fail("invalid argument `page`: expected \"main\" or \"popover\"");
            onPageLoaded(page.value());
            return nullptr;
        });
}

}  // namespace brightfold
