// The settings view's handlers that change the document: saving the
// preferences and clearing the chart history.
#pragma once

#include <array>
#include <string_view>

#include "app/contract.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

// The values the settings offer, in the order the view lists them.
inline constexpr std::array<std::string_view, 4> kMenubarDisplays = {"mrr", "arr", "goal", "icon"};
inline constexpr std::array<std::string_view, 8> kOfferedCurrencies = {"USD", "EUR", "GBP", "CAD",
                                                                       "AUD", "JPY", "CHF", "SEK"};
inline constexpr std::array<std::string_view, 3> kThemeSettings = {"system", "light", "dark"};

// The record the settings view saves. launchAtLogin is applied to the
// desktop, never stored in the document.
struct SettingsRecord {
    std::string menubarDisplay = "mrr";
    std::string currency = "USD";
    std::string theme = "system";
    bool launchAtLogin = false;
    bool notifyGoal = true;
    bool notifyMonthly = true;
    bool hotkeyEnabled = true;
    bool stripeAutoSync = true;
};
BF_CONTRACT(SettingsRecord, menubarDisplay, currency, theme, launchAtLogin, notifyGoal,
            notifyMonthly, hotkeyEnabled, stripeAutoSync)

// Reads the record; unknown display modes, currencies or themes and
// non-boolean switches are refused with an error text.
Result<SettingsRecord> settingsRecordFromJson(const Json& json);

// Copies the stored preferences into settings.
void applySettings(DataDocument& doc, const SettingsRecord& record);

// Empties the change log behind the chart history.
void resetHistory(DataDocument& doc);

}  // namespace brightfold
