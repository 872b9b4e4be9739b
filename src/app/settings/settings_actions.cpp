/*
 * Checks the settings sent by the page and copies them into the document. settingsRecordFromJson
 * is the gate: it returns either a complete record or the first error. applySettings then copies
 * without checking again, so it relies on a record that has passed the gate. Both changes to the
 * document are made in memory only, and saving is left to the caller.
 */
#include "app/settings/settings_actions.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace brightfold {

namespace {

template <std::size_t N>
bool oneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

constexpr const auto& kDisplays = kMenubarDisplays;
constexpr const auto& kCurrencies = kOfferedCurrencies;
constexpr const auto& kThemes = kThemeSettings;

}  // namespace

Result<SettingsRecord> settingsRecordFromJson(const Json& json) {
    if (!json.is_object()) return fail("invalid argument `settings`: expected an object");
    // The defaults of the record are no fallback: a missing key is refused just like a wrong type.
    SettingsRecord r;
    // Returns false and leaves `out` alone when the key is missing or not a string; the callers'
    // `||` then skips the list check.
    const auto text = [&](const char* key, std::string& out) -> bool {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    const auto flag = [&](const char* key, bool& out) -> bool {
        auto it = json.find(key);
        if (it == json.end() || !it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    if (!text("menubarDisplay", r.menubarDisplay) || !oneOf(r.menubarDisplay, kDisplays))
        return fail("Unknown tray display");
    if (!text("currency", r.currency) || !oneOf(r.currency, kCurrencies))
        return fail("Unknown currency");
    if (!text("theme", r.theme) || !oneOf(r.theme, kThemes)) return fail("Unknown theme");
    // Each key is paired with the field it fills. The first entry spells out the pair type so that
    // the others can be bare braces. The error names the first bad switch in this order.
    for (auto [key, out] : {std::pair<const char*, bool*>{"launchAtLogin", &r.launchAtLogin},
                            {"notifyGoal", &r.notifyGoal},
                            {"notifyMonthly", &r.notifyMonthly},
                            {"hotkeyEnabled", &r.hotkeyEnabled},
                            {"stripeAutoSync", &r.stripeAutoSync}}) {
        if (!flag(key, *out))
            return fail(std::string("invalid setting `") + key + "`: expected a boolean");
    }
    return r;
}

void applySettings(DataDocument& doc, const SettingsRecord& record) {
    // Settings that the record does not carry, such as the Stripe connection and its last sync,
    // keep their values.
    Settings& s = doc.settings;
    s.menubarDisplay = record.menubarDisplay;
    s.currency = record.currency;
    s.theme = record.theme;
    s.notifyGoal = record.notifyGoal;
    s.notifyMonthly = record.notifyMonthly;
    s.hotkeyEnabled = record.hotkeyEnabled;
    s.stripeAutoSync = record.stripeAutoSync;
}

void resetHistory(DataDocument& doc) { doc.history.clear(); }

}  // namespace brightfold
