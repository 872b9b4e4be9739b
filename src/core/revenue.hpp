// The recurring revenue model: current MRR, rate periods, earnings, payment
// sums, the MRR timeline and goal progress. Pure functions; every one that
// depends on the current time takes `now` as its last parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cadence.hpp"
#include "core/document.hpp"

namespace brightfold {

// A half-open span of time [start, end). Either bound may be infinite.
struct TimeWindow {
    TimeMs start = 0;
    TimeMs end = 0;
};

// The window of one summer (1 June to 1 September, local time) and its year.
struct SummerWindow : TimeWindow {
    int year = 1970;
};

// One stretch of an income's life at one rate; `to` may be +infinity.
struct RatePeriod {
    TimeMs from = 0;
    TimeMs to = 0;
    double mrr = 0;
    friend bool operator==(const RatePeriod&, const RatePeriod&) = default;
};

// Total MRR from `t` on until the next point.
struct MrrPoint {
    TimeMs t = 0;
    double mrr = 0;
    friend bool operator==(const MrrPoint&, const MrrPoint&) = default;
};

// The instant an income starts: its `since`, else its `createdAt`. An
// unreadable `since` falls back to `createdAt`; nullopt when neither reads.
std::optional<TimeMs> incomeStart(const Income& income);

// `until` is set, readable, and at or before now.
bool isEnded(const Income& income, TimeMs now);
// `since` is set, readable, and after now.
bool isNotStarted(const Income& income, TimeMs now);

// Which entry of the income's rate history is in force at `now` (an index
// into `rates`); nullopt without a rate history.
std::optional<std::size_t> currentRateIndex(const Income& income, TimeMs now);

// The income's current amount per month: the rate in force now (with a rate
// history, a change dated later does not count yet); 0 when paused, ended or
// not started.
double incomeMrr(const Income& income, TimeMs now);
double totalMrr(const std::vector<Income>& incomes, TimeMs now);

// The stretches of the income's life with one rate each (ignores `active`).
std::vector<RatePeriod> ratePeriods(const Income& income);

// What the income earned inside the window up to now (0 when paused).
double earnedInWindow(const Income& income, const TimeWindow& window, TimeMs now);
double earnedAllTime(const Income& income, TimeMs now);
double totalEarnedInWindow(const std::vector<Income>& incomes, const TimeWindow& window,
                           TimeMs now);
double totalEarnedAllTime(const std::vector<Income>& incomes, TimeMs now);

double sumPayments(const std::vector<Payment>& payments);
// Payments whose date text begins with the local year of now.
double paymentsThisYear(const std::vector<Payment>& payments, TimeMs now);
// The date reads and lies in [start, end). An unreadable date is in no window.
bool isDateInWindow(std::string_view date, const TimeWindow& window);
double paymentsInWindow(const std::vector<Payment>& payments, const TimeWindow& window);

// This summer from June on, else last summer.
SummerWindow summerWindow(TimeMs now);

// Total MRR of the active incomes as a step function: one point per distinct
// change time, ordered by strictly increasing `t`. O(n log n) in rate periods.
std::vector<MrrPoint> mrrTimeline(const std::vector<Income>& incomes);
// The `mrr` of the last point strictly before / at or before `time`; 0 when none.
double mrrBefore(const std::vector<MrrPoint>& timeline, TimeMs time);
double mrrAtOrBefore(const std::vector<MrrPoint>& timeline, TimeMs time);

// Rate-history rule: records that `income` changes to `amount` per `cadence`
// from local day `fromDay` on.
void recordRateChange(Income& income, const std::string& fromDay, double amount,
                      const std::string& cadence);

// mrr * 12 for "arr", else mrr.
double metricValue(double mrr, std::string_view metric);
// Share of the goal reached, at most 1; 0 when the target is not positive.
double goalProgress(const Goal& goal, double mrr);

}  // namespace brightfold
