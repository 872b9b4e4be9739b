// The settings view: every text of the form, the tray preview chips for
// the working copies, the Stripe section, the data rows and the reset row (the
// updates row follows the update state, src/app/update). The page holds the working copies (a
// SettingsRecord) and sends them with every request; nothing here reads them from the document
// except settingsWorkingCopies, which takes them when the view opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/settings/settings_actions.hpp"
#include "core/document.hpp"

namespace brightfold {

struct Choice {
    std::string value;
    std::string label;
    bool selected = false;
};
BF_CONTRACT(Choice, value, label, selected)

enum class MenubarDisplay { mrr, arr, goal, icon };
BF_ENUM(MenubarDisplay, (mrr, "mrr"), (arr, "arr"), (goal, "goal"), (icon, "icon"))

// One row of "Tray shows": the title this option would give.
struct DisplayOption {
    MenubarDisplay value = MenubarDisplay::mrr;
    std::string label;
    std::string hint;
    std::string chip;
    bool selected = false;
};
BF_CONTRACT(DisplayOption, value, label, hint, chip, selected)

enum class SettingSwitch {
    launchAtLogin,
    hotkeyEnabled,
    notifyGoal,
    notifyMonthly,
    stripeAutoSync
};
BF_ENUM(SettingSwitch, (launchAtLogin, "launchAtLogin"), (hotkeyEnabled, "hotkeyEnabled"),
        (notifyGoal, "notifyGoal"), (notifyMonthly, "notifyMonthly"),
        (stripeAutoSync, "stripeAutoSync"))

struct SwitchRow {
    SettingSwitch key = SettingSwitch::launchAtLogin;
    std::string title;
    std::string hint;
    bool checked = false;
};
BF_CONTRACT(SwitchRow, key, title, hint, checked)

// A row with a text, a hint and one button.
struct ExportRow {
    std::string kind;
    std::string title;
    std::string hint;
    std::string button;       // "Export…"
    std::string savedButton;  // "Saved"
};
BF_CONTRACT(ExportRow, kind, title, hint, button, savedButton)

struct ActionRow {
    std::string title;
    std::string hint;
    std::string button;
};
BF_CONTRACT(ActionRow, title, hint, button)

struct ResetRow {
    std::string title;
    std::string hint;
    std::string button;       // "Reset"
    std::string armedButton;  // "Confirm reset"
    bool disabled = false;    // nothing to reset
};
BF_CONTRACT(ResetRow, title, hint, button, armedButton, disabled)

struct DisconnectTexts {
    std::string link;  // "Disconnect…"
    std::string question;
    std::string keep;    // "Keep as manual"
    std::string remove;  // "Remove them"
    std::string cancel;
};
BF_CONTRACT(DisconnectTexts, link, question, keep, remove, cancel)

// The Stripe section, connected or not.
struct StripeSection {
    std::string legend;  // "Stripe"
    bool connected = false;
    std::string status;               // "Not connected" | "Connected"
    std::optional<std::string> hint;  // not connected only
    std::string connectButton;        // "Connect…"
    std::optional<std::string> testModeBadge;
    std::optional<std::string> account;  // "rk_live_…1234 · synced 5m ago"
    std::string syncButton;              // "Sync now"
    std::string syncingButton;           // "Syncing…"
    std::optional<std::string> error;    // the last sync error
    SwitchRow autoSync;                  // key "stripeAutoSync"
    DisconnectTexts disconnect;
};
BF_CONTRACT(StripeSection, legend, connected, status, hint, connectButton, testModeBadge, account,
            syncButton, syncingButton, error, autoSync, disconnect)

struct SettingsView {
    std::string title;  // "Settings"
    StripeSection stripe;
    std::string displayLegend;  // "Tray shows"
    std::vector<DisplayOption> displays;
    std::string appearanceLegend;  // "Appearance"
    std::vector<Choice> themes;
    std::string currencyLabel;  // "Currency"
    std::vector<Choice> currencies;
    std::vector<SwitchRow> switches;
    std::string dataLegend;  // "Data"
    std::vector<ExportRow> exports;
    ActionRow dataFile;
    ResetRow reset;
    std::string cancelButton;
    std::string saveButton;
};
BF_CONTRACT(SettingsView, title, stripe, displayLegend, displays, appearanceLegend, themes,
            currencyLabel, currencies, switches, dataLegend, exports, dataFile, reset, cancelButton,
            saveButton)

// The `settings_view` argument: the working copies.
struct SettingsViewArgs {
    SettingsRecord working;
};
BF_CONTRACT(SettingsViewArgs, working)

// The answer of the launch-at-login facility; false when it could not tell.
struct LaunchAtLoginState {
    bool enabled = false;
};
BF_CONTRACT(LaunchAtLoginState, enabled)

// The working copies as the view opens: the stored settings, and launch at
// login off until the desktop answers.
SettingsRecord settingsWorkingCopies(const Settings& settings);

// The whole view for the working copies at `now`. A working currency or
// display mode outside the offered ones is shown as the stored one.
SettingsView settingsView(const DataDocument& doc, const SettingsRecord& working, TimeMs now);

// The Stripe section alone (also used by the view).
StripeSection stripeSection(const Settings& settings, bool autoSyncWorking, TimeMs now);

}  // namespace brightfold
