// The native host: owns the document store, the notifier, the command table
// and the popover state, and turns the platform's inbound events (tray click,
// menu item, focus changes, page start, command requests) into actions over
// the Platform port. Every transport (GTK, dev) drives the same Host.
//
// All methods run on the main loop thread, one at a time.
#pragma once

#include <memory>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "app/store/files.hpp"
#include "app/store/store.hpp"
#include "host/popover.hpp"

namespace brightfold {

class KeyStore;
class StripeRelay;
class StripeSyncRunner;

// Optional Stripe adapters, owned by the caller; null where unavailable.
struct StripeAdapters {
    KeyStore* keyStore = nullptr;
    StripeRelay* relay = nullptr;
    StripeSyncRunner* sync = nullptr;
};

class Host {
public:
    explicit Host(Platform& platform, StripeAdapters stripe = {});
    // As above, with the file operations of the store injected (tests).
    Host(Platform& platform, StripeAdapters stripe, FileSystem& fileSystem);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Start-up, called once when the platform is ready (windows created,
    // hidden, pages loading): accessory activation policy, the document loaded
    // (a problem with the stored file is reported, never fatal) and every
    // command module registered. The tray item with "$" and its menu, and the
    // popover's background, are the platform's own part of the setup.
    Status start();

    // Tray: a left-button release on the tray item, with its rectangle.
    void onTrayActivate(const TrayRect& rect);
    // Tray menu: "open" shows the main window, "quit" ends with status 0;
    // other ids are ignored.
    void onMenuItem(const std::string& id);
    // The popover lost the keyboard focus: hide it and stamp the time.
    void onPopoverFocusLost();
    // The main window's close button: hide instead, back to accessory.
    void onMainCloseRequested();
    // The main window came forward: unforced Stripe sync.
    void onMainFocused();
    // A page has started ("main" or "popover"): that page's start duties.
    // Pages announce themselves with the command page_ready {page}, which
    // calls this; a transport need not call it separately.
    void onPageLoaded(const std::string& page);
    // The global shortcut was pressed (key-down).
    void onHotkeyPressed();

    // The command bridge: runs `name` with `args` and replies once, possibly
    // later (from the main loop) for network-bound commands. Unknown names
    // reply with an error; Stripe commands that no module registered reply
    // "not available yet".
    void dispatch(const std::string& name, const Json& args, CommandReply reply);

    Platform& platform() { return platform_; }
    DocumentStore& store() { return *store_; }
    Notifier& notifier() { return *notifier_; }
    CommandTable& commands() { return commands_; }
    AppContext& context() { return *context_; }
    PopoverState& popoverState() { return popoverState_; }

private:
    void registerHostCommands();
    void registerAppCommands();

    Platform& platform_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<DocumentStore> store_;
    std::unique_ptr<AppContext> context_;
    CommandTable commands_;
    PopoverState popoverState_;
    bool started_ = false;
    bool mainPageLoaded_ = false;
    bool hourlyTimerStarted_ = false;
};

}  // namespace brightfold
