/*
 * Builds the settings page from two sources: the stored document and the working copies the user
 * has not saved yet. settingsWorkingCopies makes the first set of copies from the stored settings,
 * and settingsView then renders whatever copies it is given. Choices and switches follow the
 * working record, while the Stripe connection and the reset button follow the stored document.
 * Nothing here changes the document, since previews are made on a copy.
 */
#include "app/settings/settings_view.hpp"

#include <algorithm>

#include "app/settings/export_actions.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

template <std::size_t N>
bool offered(const std::string& value, const std::array<std::string_view, N>& values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

struct DisplayText {
    std::string_view value, label, hint;
};
// One chip per row, in this order. Each value must be a name that enumFromName knows for
// MenubarDisplay, because settingsView takes the result without checking it, and must also be in
// kMenubarDisplays or saving it is refused.
constexpr DisplayText kDisplayTexts[] = {
    {"mrr", "Monthly (MRR)", "your monthly recurring revenue"},
    {"arr", "Yearly (ARR)", "your annual recurring revenue"},
    {"goal", "Goal progress", "% toward your primary goal"},
    {"icon", "Symbol only", "hide numbers for screen sharing"},
};

struct ThemeText {
    std::string_view value, label;
};
constexpr ThemeText kThemeTexts[] = {{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}};

// The automatic Stripe sync is the one switch not listed here; stripeSection places it beside the
// connection.
std::vector<SwitchRow> switchRows(const SettingsRecord& w) {
    return {
        {SettingSwitch::launchAtLogin, "Launch at login", "Start Brightfold when you log in",
         w.launchAtLogin},
        {SettingSwitch::hotkeyEnabled, "Global shortcut",
         "Ctrl+Alt+S toggles the popover from anywhere", w.hotkeyEnabled},
        {SettingSwitch::notifyGoal, "Goal notifications", "Notify when a goal is reached",
         w.notifyGoal},
        {SettingSwitch::notifyMonthly, "Monthly recap",
         "First-of-month summary of last month's numbers", w.notifyMonthly},
    };
}

}  // namespace

SettingsRecord settingsWorkingCopies(const Settings& s) {
    SettingsRecord r;
    r.menubarDisplay = s.menubarDisplay;
    r.currency = s.currency;
    r.theme = s.theme;
    // The stored settings do not hold this one, so it starts as off; the desktop's answer comes
    // from the launch_at_login_state command.
    r.launchAtLogin = false;
    r.notifyGoal = s.notifyGoal;
    r.notifyMonthly = s.notifyMonthly;
    r.hotkeyEnabled = s.hotkeyEnabled;
    r.stripeAutoSync = s.stripeAutoSync;
    return r;
}

// Only the switch position comes from the working copy; the status, account and error describe the
// stored connection.
StripeSection stripeSection(const Settings& s, bool autoSyncWorking, TimeMs now) {
    StripeSection out;
    out.legend = "Stripe";
    out.connected = s.stripeConnected;
    // The bytes are the UTF-8 form of an ellipsis. A hex escape runs on through any hex digits
    // after it, so text added behind one may need a separate literal.
    out.connectButton = "Connect\xE2\x80\xA6";
    out.syncButton = "Sync now";
    out.syncingButton = "Syncing\xE2\x80\xA6";
    out.autoSync = {SettingSwitch::stripeAutoSync, "Sync automatically",
                    "Hourly, and when the editor opens", autoSyncWorking};
    out.disconnect = {"Disconnect\xE2\x80\xA6",
                      "What should happen to the incomes and payments imported from Stripe?",
                      "Keep as manual", "Remove them", "Cancel"};
    // The labels above are filled in either way. Returning here keeps a leftover account, sync
    // time or error from showing while disconnected.
    if (!s.stripeConnected) {
        out.status = "Not connected";
        out.hint = "Import subscriptions and payments with a read-only key";
        return out;
    }
    out.status = "Connected";
    if (s.stripeTestMode.value_or(false)) out.testModeBadge = "Test mode";
    std::string account = s.stripeAccountLabel.value_or("");
    // Label and sync time are both optional. "Acme" with a sync time gives "Acme", a space, a
    // middle dot and the relative time; with neither, `account` stays unset.
    if (s.stripeLastSyncAt) {
        if (!account.empty()) account += " ";
        account += "\xC2\xB7 synced " + formatRelativeTime(*s.stripeLastSyncAt, now);
    }
    if (!account.empty()) out.account = account;
    // An empty error text counts as no error.
    if (s.stripeLastSyncError && !s.stripeLastSyncError->empty())
        out.error = *s.stripeLastSyncError;
    return out;
}

SettingsView settingsView(const DataDocument& doc, const SettingsRecord& working, TimeMs now) {
    const Settings& stored = doc.settings;
    SettingsView v;
    v.title = "Settings";
    v.stripe = stripeSection(stored, working.stripeAutoSync, now);

    // The chips: the title each option would give with the working currency.
    const std::string currency =
        offered(working.currency, kOfferedCurrencies) ? working.currency : stored.currency;
    // trayTitle reads its settings from a document, so the unsaved choices go into a full copy. A
    // working currency that is not on offer falls back to the stored one.
    DataDocument preview = doc;
    preview.settings.currency = currency;
    v.displayLegend = "Tray shows";
    for (const DisplayText& d : kDisplayTexts) {
        // The same copy serves all chips, and only the display mode changes between passes. Which
        // chip is selected depends on the working record, not on this preview.
        preview.settings.menubarDisplay = std::string(d.value);
        v.displays.push_back({enumFromName<MenubarDisplay>(d.value).value(), std::string(d.label),
                              std::string(d.hint), trayTitle(preview, now),
                              working.menubarDisplay == d.value});
    }

    v.appearanceLegend = "Appearance";
    for (const ThemeText& t : kThemeTexts)
        v.themes.push_back({std::string(t.value), std::string(t.label), working.theme == t.value});

    v.currencyLabel = "Currency";
    // The code is both value and label. The selection compares with the currency settled above, so
    // it matches the one used in the tray previews.
    for (std::string_view code : kOfferedCurrencies)
        v.currencies.push_back({std::string(code), std::string(code), currency == code});

    v.switches = switchRows(working);

    v.dataLegend = "Data";
    // Rows come straight from the export table, so a new kind appears here without a change to
    // this function.
    for (const ExportKind& k : exportKinds())
        v.exports.push_back({std::string(k.kind), std::string(k.title), std::string(k.hint),
                             "Export\xE2\x80\xA6", "Saved"});
    v.dataFile = {"Data file", "Where everything is stored", "Show in Files"};

    v.reset.title = "Reset chart history";
    v.reset.hint =
        "Clears the MRR chart and recent activity. Income, payments, and goals are kept.";
    v.reset.button = "Reset";
    v.reset.armedButton = "Confirm reset";
    // With an empty history there is nothing to clear, so the button is off.
    v.reset.disabled = doc.history.empty();

    v.cancelButton = "Cancel";
    v.saveButton = "Save settings";
    return v;
}

}  // namespace brightfold
