/*
 * Builds the read-only detail of one income: its texts and figures are worked out from the
 * document and a given time, and nothing is stored. The view gathers the income's payments first,
 * then combines their sum with the recurring earnings, the status and the age in months. The two
 * date helpers turn the start and end texts into UTC midnights so that the age can be taken as a
 * difference in milliseconds. Rate history and payments are left unset when there is nothing to
 * list.
 */
#include "app/income/income_detail.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/dashboard/dashboard_view.hpp"
#include "app/kit/editor_fields.hpp"
#include "app/kit/view_common.hpp"
#include "core/cadence.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula below regular.
    y -= m <= 2;
    // Rounds the era down for negative years too: -1 gives era -1, where plain division would give
    // 0 and make the unsigned yoe wrong.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts on March 1: March 1 gives 0 and April 1 gives (153 + 2) / 5 = 31.
    // Adding -3 to the unsigned month wraps around to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// UTC midnight of a "YYYY-MM-DD" prefix; nullopt when it is not a date.
std::optional<TimeMs> utcMidnight(std::string_view text) {
    // A longer text such as a full timestamp passes on its first ten characters. The check also
    // proves that the parts are digits, so std::stoi below cannot throw.
    if (text.size() < 10 || !isLocalDateString(text.substr(0, 10))) return std::nullopt;
    const int y = std::stoi(std::string(text.substr(0, 4)));
    const int m = std::stoi(std::string(text.substr(5, 2)));
    const int d = std::stoi(std::string(text.substr(8, 2)));
    return static_cast<TimeMs>(
               daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) *
           86'400'000.0;
}

}  // namespace

// The first match wins, so the order matters: a paused income reads "Paused" even after its end,
// and one with an end date still ahead reads "Ends" even if it has not started.
std::string incomeStatus(const Income& income, TimeMs now) {
    if (!income.active) return "Paused";
    if (isEnded(income, now)) return "Ended " + formatMonthYear(*income.until);
    if (income.until && !income.until->empty()) return "Ends " + formatDate(*income.until);
    if (isNotStarted(income, now)) return "Starts " + formatDate(*income.since);
    return "Active";
}

long long incomeMonthCount(const Income& income, TimeMs now) {
    const std::optional<TimeMs> start = utcMidnight(incomeStartText(income));
    if (!start) return 0;
    TimeMs end = now;
    if (income.until) {
        // An end date can only shorten the span; one that cannot be read or lies after now is
        // ignored.
        if (const auto until = utcMidnight(*income.until); until && *until < end) end = *until;
    }
    // Rounded rather than cut off, so half an average month already counts as 1. A start in the
    // future gives a negative number, which becomes 0.
    const double months = roundHalfUp((end - *start) / averageMonthMs);
    return months > 0 ? static_cast<long long>(months) : 0;
}

IncomeDetailView incomeDetailView(const DataDocument& doc, const Income& income, TimeMs now,
                                  int paymentRows) {
    const std::string& currency = doc.settings.currency;
    const std::string status = incomeStatus(income, now);

    std::vector<const Payment*> payments;
    double paid = 0;
    // Keeps the order of sortedPayments for the rows and sums every payment of this income, before
    // the page limit cuts the list.
    for (const Payment* p : sortedPayments(doc.payments)) {
        if (p->incomeId && *p->incomeId == income.id) {
            payments.push_back(p);
            paid += p->amount;
        }
    }
    const double earned = earnedAllTime(income, now);
    const long long months = incomeMonthCount(income, now);

    // The rate in force today; a change dated later is listed but not current.
    const std::optional<std::size_t> inForce = currentRateIndex(income, now);
    IncomeDetailView view;
    view.title = "Income";
    view.id = income.id;
    view.badge = recordBadge(income.emoji, income.name);
    view.name = income.name;
    view.line = "Since " + formatMonthYear(incomeStartText(income)) + " · " + status;
    view.status = status;
    if (isStripeManaged(income))
        view.stripeLine = "Synced from Stripe · " + income.stripeId.value_or("");
    view.lifetime = {
        "Lifetime earned", wholeMoney(earned + paid, currency),
        wholeMoney(earned, currency) + " recurring · " + formatMoney(paid, currency) + " payments"};
    // The value is the monthly figure, while the line below it shows the amount as billed, with
    // its cadence. Without a rate in force the income's own amount and cadence stand in, and the
    // rates are not touched.
    view.rate = {"Current rate", formatMoney(incomeMrr(income, now), currency), "/mo",
                 formatMoney(inForce ? (*income.rates)[*inForce].amount : income.amount, currency) +
                     " " +
                     cadenceLabel(inForce ? (*income.rates)[*inForce].cadence : income.cadence) +
                     " · " + std::to_string(months) + (months == 1 ? " month" : " months"),
                 static_cast<std::int64_t>(months)};

    if (income.rates && income.rates->size() > 1) {
        const std::vector<RateChange>& rates = *income.rates;
        RateHistory history;
        history.title = "Rate history";
        // Walks the rates from last to first. The decrement sits in the condition because an
        // unsigned k >= 0 would never end: three rates visit 2, 1, 0.
        for (std::size_t k = rates.size(); k-- > 0;) {
            // An unset index equals no k, so no row is marked then. An income with an end date has
            // no current row either, even if that date is still ahead.
            const bool current = inForce == k && !income.until;
            RateRow row;
            // The oldest rate is dated from the income's start text, the same one the "Since" line
            // uses, not from its own from.
            row.date = formatMonthYear(k == 0 ? incomeStartText(income) : rates[k].from);
            row.rate =
                formatMoney(rates[k].amount, currency) + " " + cadenceLabel(rates[k].cadence);
            row.current = current;
            if (current) row.currentSuffix = "\u00a0· current";
            history.rows.push_back(std::move(row));
        }
        view.rateHistory = std::move(history);
    }

    if (!payments.empty()) {
        DetailPayments list;
        list.title = "Payments (" + std::to_string(payments.size()) + ")";
        const std::size_t shown = std::min(payments.size(), listRowLimit(paymentRows));
        list.rows.reserve(shown);
        for (std::size_t i = 0; i < shown; ++i) {
            const Payment* p = payments[i];
            list.rows.push_back({p->id, p->note.empty() ? std::string("Payment") : p->note,
                                 formatDate(p->date), formatMoney(p->amount, currency)});
        }
        list.more = showMore(shown, payments.size(), "payment", "payments");
        view.payments = std::move(list);
    }
    view.logPaymentLabel = "Log payment";
    view.editLabel = "Edit";
    return view;
}

}  // namespace brightfold
