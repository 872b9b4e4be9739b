// The background duties: the monthly recap notification, the push of the
// global-shortcut setting to the host, and the triggers that run them (with
// the Stripe sync) when the popover page starts and every hour.
#pragma once

#include <optional>
#include <string>

#include "core/document.hpp"
#include "core/forecast.hpp"

namespace brightfold {

class CommandTable;
struct AppContext;

inline constexpr double kDutyIntervalMs = 3'600'000;

struct RecapText {
    std::string title;  // "March recap"
    std::string body;   // "MRR $4,250 (+$300) · $1,120 in payments"
};

// "YYYY-MM" of the local date of `now`.
std::string monthKey(TimeMs now);

// The full English month name, "January" .. "December"; "" outside 1..12.
std::string longMonthName(int month);

// The recap notification, or nullopt when all three figures are below 1.
std::optional<RecapText> recapText(const MonthRecap& recap, const std::string& currency);

// Once per calendar month: records the month in settings.lastRecapMonth,
// saves, and (except on a document's first run, or with monthly
// notifications off) notifies the previous month's figures.
void runMonthlyRecap(AppContext& ctx);

// Sends set_hotkey_enabled with settings.hotkeyEnabled through the command
// table; a failure is ignored.
void pushHotkeySetting(const CommandTable& commands, AppContext& ctx);

// An unforced Stripe sync when the adapters are present; errors ignored.
void syncStripeQuietly(AppContext& ctx);

// The popover page's start duties: hotkey push, recap, unforced sync.
void runPopoverStartDuties(const CommandTable& commands, AppContext& ctx);
// The hourly duties: recap, then unforced sync.
void runHourlyDuties(AppContext& ctx);

}  // namespace brightfold
