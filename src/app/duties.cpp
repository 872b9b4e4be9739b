/*
 * Two triggers, runPopoverStartDuties and runHourlyDuties, both run the monthly recap and then an
 * unforced Stripe sync; the popover start also pushes the hotkey setting first. The recap can be
 * tried from either trigger because settings.lastRecapMonth holds the month already handled and
 * stops a second run. Its path goes from the store through lastMonthRecap and recapText to the
 * notifier, and the month is saved before the notification goes out.
 */
#include "app/duties.hpp"

#include <cmath>
#include <cstdio>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/notifier.hpp"
#include "app/ports/platform.hpp"
#include "app/ports/stripe_sync.hpp"
#include "app/store/store.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"

namespace brightfold {

// Zero padding keeps the key a fixed shape: March 2025 gives "2025-03". runMonthlyRecap stores
// this text and compares it for equality.
std::string monthKey(TimeMs now) {
    LocalDate d = localDate(now);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", d.year, d.month);
    return buf;
}

std::string longMonthName(int month) {
    static const char* names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    if (month < 1 || month > 12) return "";
    return names[month - 1];
}

std::optional<RecapText> recapText(const MonthRecap& recap, const std::string& currency) {
    // The change is tested by size, so a drop from 300 to an MRR of 0 still produces a recap even
    // with no payments.
    if (recap.mrr < 1 && recap.paid < 1 && std::abs(recap.delta) < 1) return std::nullopt;
    RecapText text;
    text.title = longMonthName(localDate(recap.month).month) + " recap";
    std::string delta;
    // A change smaller than 1 leaves the bracket out. The amount is formatted from its absolute
    // value, so the sign comes from the prefix alone.
    if (std::abs(recap.delta) >= 1) {
        // U+2212 MINUS SIGN for a fall, "+" for a rise.
        delta = std::string(" (") + (recap.delta > 0 ? "+" : "\u2212") +
                formatMoney(std::abs(recap.delta), currency) + ")";
    }
    text.body = "MRR " + formatMoney(recap.mrr, currency) + delta + " \u00B7 " +
                formatMoney(recap.paid, currency) + " in payments";
    return text;
}

void runMonthlyRecap(AppContext& ctx) {
    DocumentStore& store = ctx.store;
    if (!store.ready()) return;
    const TimeMs now = ctx.platform.now();
    const std::string key = monthKey(now);
    Settings& settings = store.doc().settings;
    if (settings.lastRecapMonth == key) return;
    // This must be read before the next line fills lastRecapMonth, or no run would count as the
    // first.
    const bool firstRun = !settings.lastRecapMonth.has_value();
    settings.lastRecapMonth = key;
    // Saving comes before notifying, so a failed save ends the call without a notification.
    if (!store.save()) return;
    const DataDocument& doc = store.doc();
    // The month is already recorded here, so switching notifications on later in the same month
    // brings no recap until the next month.
    if (firstRun || !doc.settings.notifyMonthly) return;
    auto text = recapText(lastMonthRecap(doc.incomes, doc.payments, now), doc.settings.currency);
    if (text) ctx.notifier.notifyUser(text->title, text->body);
}

void pushHotkeySetting(const CommandTable& commands, AppContext& ctx) {
    Json args = {{"enabled", ctx.store.doc().settings.hotkeyEnabled}};
    commands.dispatch("set_hotkey_enabled", args, [](Result<Json>) {});
}

void syncStripeQuietly(AppContext& ctx) {
    if (ctx.stripeSync) ctx.stripeSync->syncStripe(false, [](Status) {});
}

void runPopoverStartDuties(const CommandTable& commands, AppContext& ctx) {
    pushHotkeySetting(commands, ctx);
    runMonthlyRecap(ctx);
    syncStripeQuietly(ctx);
}

void runHourlyDuties(AppContext& ctx) {
    runMonthlyRecap(ctx);
    syncStripeQuietly(ctx);
}

}  // namespace brightfold
