// The settings view's handlers that change the document: saving the
// preferences and clearing the chart history.
#pragma once

#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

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

// Reads the record; unknown display modes, currencies or themes and
// non-boolean switches are refused with an error text.
Result<SettingsRecord> settingsRecordFromJson(const Json& json);

// Copies the stored preferences into settings.
void applySettings(DataDocument& doc, const SettingsRecord& record);

// Empties the change log behind the chart history.
void resetHistory(DataDocument& doc);

}  // namespace brightfold
