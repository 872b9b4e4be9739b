// Forecasts and summaries on top of the revenue model: paydays, the month's
// MRR change, goal projections, yearly totals and the monthly recap. All
// calendar arithmetic is in the local time zone; `now` is the last parameter.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/document.hpp"
#include "core/revenue.hpp"

namespace brightfold {

// A coming payment of an income. `income` points at the income that was passed
// in (valid while that list is unchanged); `index` is its position in the list
// given to upcomingPaydays (0 from nextPayday).
struct Payday {
    const Income* income = nullptr;
    std::size_t index = 0;
    TimeMs at = 0;  // local midnight of the payday
    double amount = 0;
};

struct GoalProjection {
    double remaining = 0;  // in the goal metric's units; <= 0 once reached
    std::optional<double> neededMrrPerMonth;
    bool overdue = false;
    std::optional<TimeMs> projectedAt;
};

struct YearTotal {
    int year = 0;
    double recurring = 0;
    double paid = 0;
    double total = 0;
};

struct MonthRecap {
    TimeMs month = 0;  // local midnight of the first day of the previous month
    double mrr = 0;    // MRR just before the current month began
    double delta = 0;  // mrr minus the MRR just before the previous month began
    double paid = 0;   // payments dated in the previous month
};

// Local midnight of day `day` (clamped to 1..last day) of the month `months`
// calendar months after the local month of `date`.
TimeMs addMonthsClamped(TimeMs date, int months, int day);

// The first payday strictly after now; none for paused, ended or daily incomes.
std::optional<Payday> nextPayday(const Income& income, TimeMs now);

// The `count` soonest paydays (ties keep list order).
std::vector<Payday> upcomingPaydays(const std::vector<Income>& incomes, std::size_t count,
                                    TimeMs now);
// The same with count 3.
std::vector<Payday> upcomingPaydays(const std::vector<Income>& incomes, TimeMs now);
// `now` comes last: a call with the count after `now` would otherwise compile
// with the two swapped.
template <class Count>
std::vector<Payday> upcomingPaydays(const std::vector<Income>& incomes, TimeMs now,
                                    Count count) = delete;

// Current MRR minus the timeline value just before this local month began.
double mrrChangeThisMonth(const std::vector<Income>& incomes, double currentMrr, TimeMs now);

GoalProjection goalProjection(const Goal& goal, const std::vector<Income>& incomes,
                              double currentMrr, TimeMs now);
// The same with a timeline already computed by mrrTimeline (for many goals).
GoalProjection goalProjection(const Goal& goal, const std::vector<MrrPoint>& timeline,
                              double currentMrr, TimeMs now);

// Earnings and payments per local calendar year, newest first; years with
// less than 0.5 in total are left out.
std::vector<YearTotal> yearlyTotals(const std::vector<Income>& incomes,
                                    const std::vector<Payment>& payments, TimeMs now);

// The figures of the previous local calendar month.
MonthRecap lastMonthRecap(const std::vector<Income>& incomes, const std::vector<Payment>& payments,
                          TimeMs now);

}  // namespace brightfold
