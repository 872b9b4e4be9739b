#include "host/host.hpp"

#include "app/app_info.hpp"
#include "app/duties.hpp"
#include "app/modules.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/store/store_banner.hpp"
#include "host/file_commands.hpp"

namespace brightfold {

namespace {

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

Host::Host(Platform& platform, StripeAdapters stripe, FileSystem& fileSystem)
    : platform_(platform),
      notifier_(std::make_unique<Notifier>(platform)),
      store_(std::make_unique<DocumentStore>(platform, *notifier_, dataFilePath(platform), fileSystem)),
      context_(std::make_unique<AppContext>(
          AppContext{platform, *store_, *notifier_, stripe.keyStore, stripe.relay, stripe.sync})) {}

Host::~Host() = default;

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

void Host::onTrayActivate(const TrayRect& rect) { toggle_popover(platform_, popoverState_, rect); }

void Host::onMenuItem(const std::string& id) {
    if (id == "open") {
        show_main(platform_);
    } else if (id == "quit") {
        platform_.quit(0);
    }
}

void Host::onPopoverFocusLost() {
    platform_.hide(WindowId::popover);
    popoverState_.markHidden(platform_.monotonicMs());
}

void Host::onMainCloseRequested() {
    platform_.hide(WindowId::main);
    platform_.setActivationPolicy(ActivationPolicy::accessory);
}

void Host::onMainFocused() {
    if (mainPageLoaded_) syncStripeQuietly(*context_);
}

void Host::onPageLoaded(const std::string& page) {
    // The very first launch shows the main window, whichever page starts
    // first (a desktop makes the main page only when its window is shown).
    DataDocument& doc = store_->doc();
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
        if (!hourlyTimerStarted_) {
            hourlyTimerStarted_ = true;
            platform_.every(kDutyIntervalMs, [this] { runHourlyDuties(*context_); });
        }
    }
}

void Host::onHotkeyPressed() { toggle_popover_from_hotkey(platform_); }

void Host::dispatch(const std::string& name, const Json& args, CommandReply reply) {
    if (!commands_.has(name) && name.rfind("stripe_", 0) == 0) {
        reply(fail("not available yet"));
        return;
    }
    commands_.dispatch(name, args, std::move(reply));
}

void Host::registerHostCommands() {
    Platform& p = platform_;

    commands_.add("quit_app", [&p](const Json&, CommandReply reply) {
        reply(kNothing);
        p.quit(0);
    });
    commands_.addSync("hide_popover", [&p](const Json&) -> Result<Json> {
        if (p.windowExists(WindowId::popover)) p.hide(WindowId::popover);
        return kNothing;
    });
    commands_.addSync("set_tray_title", [&p](const Json& args) -> Result<Json> {
        auto title = stringArg(args, "title");
        if (!title) return fail(title.error());
        if (p.trayExists()) p.setTrayTitle(title.value());
        return kNothing;
    });
    commands_.addSync("read_text_file", [](const Json& args) -> Result<Json> {
        auto path = stringArg(args, "path");
        if (!path) return fail(path.error());
        auto text = readTextFile(path.value());
        if (!text) return fail(text.error());
        return Json(std::move(text).value());
    });
    commands_.addSync("write_text_file", [](const Json& args) -> Result<Json> {
        auto path = stringArg(args, "path");
        if (!path) return fail(path.error());
        auto contents = stringArg(args, "contents");
        if (!contents) return fail(contents.error());
        if (Status s = writeWholeFile(path.value(), contents.value()); !s) return fail(s.error());
        return kNothing;
    });
    commands_.addSync("write_binary_file", [](const Json& args) -> Result<Json> {
        auto path = stringArg(args, "path");
        if (!path) return fail(path.error());
        auto data = stringArg(args, "dataBase64");
        if (!data) return fail(data.error());
        auto bytes = decodeBase64Strict(data.value());
        if (!bytes) return fail(bytes.error());
        const auto& b = bytes.value();
        if (Status s = writeWholeFile(path.value(), {reinterpret_cast<const char*>(b.data()), b.size()}); !s)
            return fail(s.error());
        return kNothing;
    });
    commands_.addSync("open_main_window", [&p](const Json&) -> Result<Json> {
        open_main_window(p);
        return kNothing;
    });
    commands_.addSync("reveal_data_file", [&p](const Json&) -> Result<Json> {
        auto dir = p.dataDirectory();
        if (!dir) return fail(dir.error());
        std::string path = dir.value();
        if (!path.empty() && path.back() != '/') path += '/';
        if (Status s = p.revealFile(path + kDataFileName); !s) return fail(s.error());
        return kNothing;
    });
    commands_.addSync("set_hotkey_enabled", [this](const Json& args) -> Result<Json> {
        auto enabled = boolArg(args, "enabled");
        if (!enabled) return fail(enabled.error());
        if (enabled.value()) {
            if (platform_.hotkeyRegistered()) return kNothing;
            if (Status s = platform_.registerHotkey([this] { onHotkeyPressed(); }); !s) return fail(s.error());
        } else {
            if (Status s = platform_.unregisterHotkey(); !s) return fail(s.error());
        }
        return kNothing;
    });
}

void Host::registerAppCommands() {
    Platform& p = platform_;
    DocumentStore& store = *store_;

    // The document exactly as a save would write it under "data".
    commands_.addSync("document_get", [&store](const Json&) -> Result<Json> { return toJson(store.doc()); });
    // The shared clock the pages re-render with (every 30 s).
    commands_.addSync("clock_now", [&p](const Json&) -> Result<Json> { return Json(p.now()); });
    commands_.addSync("store_status", [&store](const Json&) -> Result<Json> {
        return Json{{"ready", store.ready()},
                    {"problem", store.loadProblem() ? Json(*store.loadProblem()) : Json(nullptr)},
                    {"path", store.filePath()}};
    });
    // The damaged-file banner of the main window (null when all is well),
    // and its button: the file kept aside, shown in the file manager.
    commands_.addSync("store_banner", [&store](const Json&) -> Result<Json> { return Json(storeBanner(store)); });
    commands_.addSync("reveal_kept_file", [&p, &store](const Json&) -> Result<Json> {
        if (!store.keptAsidePath()) return fail("No copy of the data file was kept aside");
        if (Status s = p.revealFile(*store.keptAsidePath()); !s) return fail(s.error());
        return kNothing;
    });
    commands_.addSync("app_info", [](const Json&) -> Result<Json> {
        return Json{{"name", kAppName}, {"version", kAppVersion}, {"identifier", kAppId}};
    });
    // The popover's quick actions: the main window first, then the request.
    const std::pair<const char*, const char*> requests[] = {
        {"request_add_income", "brightfold://add-income"},
        {"request_add_payment", "brightfold://add-payment"},
        {"request_share", "brightfold://share"},
    };
    for (const auto& [command, event] : requests) {
        std::string ev = event;
        commands_.addSync(command, [&p, ev](const Json&) -> Result<Json> {
            open_main_window(p);
            p.emitEvent(ev);
            return kNothing;
        });
    }
    commands_.addSync("page_ready", [this](const Json& args) -> Result<Json> {
        auto page = stringArg(args, "page");
        if (!page) return fail(page.error());
        if (page.value() != "main" && page.value() != "popover")
            return fail("invalid argument `page`: expected \"main\" or \"popover\"");
        onPageLoaded(page.value());
        return kNothing;
    });
}

}  // namespace brightfold
