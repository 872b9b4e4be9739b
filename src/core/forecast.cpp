#include "core/forecast.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/date_reader.hpp"
#include "core/dates.hpp"
#include "core/revenue_events.hpp"

namespace brightfold {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kWeekMs = 604800000.0;
constexpr double kNinetyDaysMs = 7776000000.0;
// Beyond this an instant has no calendar date (as in ECMAScript).
constexpr double kMaxTimeMs = 8.64e15;
// Enough steps to walk from an estimate to the payday; the estimates are off
// by a step or two at most, so running out means the dates are unusable.
constexpr int kMaxSteps = 64;

std::optional<TimeMs> readField(const std::optional<std::string>& field) {
    if (!field || field->empty()) return std::nullopt;
    return parseDate(*field);
}

bool usableTime(TimeMs t) { return std::isfinite(t) && std::fabs(t) <= kMaxTimeMs; }

// Whole months from `from` to `to` in steps of `step` average months, rounded
// down and kept within a range that month arithmetic in int can take.
int monthSteps(TimeMs from, TimeMs to, int step) {
    const double estimate = std::floor((to - from) / (averageMonthMs * step));
    return static_cast<int>(std::clamp(estimate, -1.0e7, 1.0e7));
}

std::optional<TimeMs> weeklyPayday(const Income& income, TimeMs start, TimeMs now) {
    if (income.payday && *income.payday >= 0 && *income.payday <= 6) {
        const TimeMs base = std::max(now, start);
        const LocalDateTime parts = localParts(base);
        int day = parts.day + (*income.payday - parts.weekday + 7) % 7;
        TimeMs candidate = localMidnight(parts.year, parts.month, day);
        for (int i = 0; i < kMaxSteps && candidate <= now; ++i) {
            day += 7;
            candidate = localMidnight(parts.year, parts.month, day);
        }
        if (!(candidate > now)) return std::nullopt;
        return candidate;
    }
    // No pay weekday: whole weeks after the start, as exact milliseconds.
    const double k = std::max(1.0, std::floor((now - start) / kWeekMs) + 1);
    return start + k * kWeekMs;
}

std::optional<TimeMs> monthlyPayday(const Income& income, int step, TimeMs start, TimeMs now) {
    const int estimate = monthSteps(start, now, step);
    TimeMs candidate = NAN;
    if (income.payday && *income.payday >= 1 && *income.payday <= 31) {
        // Day p of every step-th month from the start month on, never before the start.
        int k = std::max(0, estimate - 1);
        for (int i = 0; i < kMaxSteps; ++i, ++k) {
            candidate = addMonthsClamped(start, k * step, *income.payday);
            if (!(candidate <= now || candidate < start)) break;
        }
    } else {
        // Anniversaries of the start date, one step after it at the earliest.
        const int dayOfMonth = localDate(start).day;
        int k = std::max(1, estimate);
        for (int i = 0; i < kMaxSteps; ++i, ++k) {
            candidate = addMonthsClamped(start, k * step, dayOfMonth);
            if (!(candidate <= now)) break;
        }
    }
    if (!(candidate > now) || candidate < start) return std::nullopt;
    return candidate;
}

}  // namespace

TimeMs addMonthsClamped(TimeMs date, int months, int day) {
    if (!usableTime(date)) return NAN;
    const LocalDate d = localDate(date);
    const long long index = static_cast<long long>(d.month - 1) + months;
    long long yearShift = index / 12;
    long long month0 = index % 12;
    if (month0 < 0) {
        month0 += 12;
        --yearShift;
    }
    const long long year = d.year + yearShift;
    if (year < -300000 || year > 300000) return NAN;
    const int y = static_cast<int>(year);
    const int m = static_cast<int>(month0) + 1;
    const int last = daysInMonth(y, m);
    return localMidnight(y, m, std::clamp(day, 1, last));
}

std::optional<Payday> nextPayday(const Income& income, TimeMs now) {
    if (!income.active || isEnded(income, now) || income.cadence == "daily") return std::nullopt;
    if (!usableTime(now)) return std::nullopt;
    const auto start = incomeStart(income);
    if (!start || !usableTime(*start)) return std::nullopt;

    std::optional<TimeMs> candidate;
    if (income.cadence == "weekly") {
        candidate = weeklyPayday(income, *start, now);
    } else if (income.cadence == "monthly") {
        candidate = monthlyPayday(income, 1, *start, now);
    } else if (income.cadence == "quarterly") {
        candidate = monthlyPayday(income, 3, *start, now);
    } else if (income.cadence == "yearly") {
        candidate = monthlyPayday(income, 12, *start, now);
    }
    if (!candidate || !std::isfinite(*candidate)) return std::nullopt;  // unknown cadence too

    if (const auto until = readField(income.until); until && *candidate >= *until) {
        return std::nullopt;
    }
    return Payday{&income, 0, *candidate, income.amount};
}

std::vector<Payday> upcomingPaydays(const std::vector<Income>& incomes, std::size_t count,
                                    TimeMs now) {
    std::vector<Payday> all;
    for (std::size_t i = 0; i < incomes.size(); ++i) {
        if (auto p = nextPayday(incomes[i], now)) {
            p->index = i;
            all.push_back(*p);
        }
    }
    // Ordered by time, then by list position: the same as a stable sort.
    const auto earlier = [](const Payday& a, const Payday& b) {
        return a.at < b.at || (a.at == b.at && a.index < b.index);
    };
    const std::size_t keep = std::min(count, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(),
                      earlier);
    all.resize(keep);
    return all;
}

std::vector<Payday> upcomingPaydays(const std::vector<Income>& incomes, TimeMs now) {
    return upcomingPaydays(incomes, 3, now);
}

double mrrChangeThisMonth(const std::vector<Income>& incomes, double currentMrr, TimeMs now) {
    const LocalDate today = localDate(now);
    const TimeMs monthStart = localMidnight(today.year, today.month, 1);
    return currentMrr - mrrBefore(mrrTimeline(incomes), monthStart);
}

GoalProjection goalProjection(const Goal& goal, const std::vector<Income>& incomes,
                              double currentMrr, TimeMs now) {
    return goalProjection(goal, mrrTimeline(incomes), currentMrr, now);
}

GoalProjection goalProjection(const Goal& goal, const std::vector<MrrPoint>& timeline,
                              double currentMrr, TimeMs now) {
    GoalProjection result;
    result.remaining = goal.target - metricValue(currentMrr, goal.metric);
    const double remainingMrr = goal.metric == "arr" ? result.remaining / 12 : result.remaining;
    if (!(result.remaining > 0)) return result;

    // An unreadable deadline counts as none.
    if (const auto deadline = readField(goal.deadline)) {
        const double monthsLeft = (*deadline - now) / averageMonthMs;
        if (monthsLeft > 0) {
            result.neededMrrPerMonth = remainingMrr / monthsLeft;
        } else {
            result.overdue = true;
        }
    }

    const double past = mrrAtOrBefore(timeline, now - kNinetyDaysMs);
    const double growth = (currentMrr - past) / 3;
    if (growth > 0) {
        const double months = remainingMrr / growth;
        if (months <= 120) result.projectedAt = now + months * averageMonthMs;
    }
    return result;
}

std::vector<YearTotal> yearlyTotals(const std::vector<Income>& incomes,
                                    const std::vector<Payment>& payments, TimeMs now) {
    std::vector<YearTotal> result;
    if (!usableTime(now)) return result;

    double earliest = kInfinity;
    const detail::MrrEvents events = detail::mrrEvents(incomes, &earliest);
    const DateReader dates;
    std::vector<std::optional<TimeMs>> paymentTimes;
    paymentTimes.reserve(payments.size());
    for (const Payment& p : payments) {
        paymentTimes.push_back(dates.read(p.date));
        if (paymentTimes.back()) earliest = std::min(earliest, *paymentTimes.back());
    }
    if (!usableTime(earliest)) return result;

    const int firstYear = localDate(earliest).year;
    const int lastYear = localDate(now).year;
    if (firstYear > lastYear) return result;
    const std::size_t years = static_cast<std::size_t>(lastYear - firstYear) + 1;

    // bounds[j] is local midnight of 1 January of year firstYear + j.
    std::vector<TimeMs> bounds(years + 1);
    for (std::size_t j = 0; j <= years; ++j) {
        bounds[j] = localMidnight(firstYear + static_cast<int>(j), 1, 1);
    }
    const auto yearOf = [&bounds](TimeMs t) {
        return static_cast<std::size_t>(std::upper_bound(bounds.begin(), bounds.end(), t) -
                                        bounds.begin()) -
               1;
    };

    // Recurring earnings: integrate total MRR (a step function of time) up to
    // now, split at the year boundaries. This equals summing every income's
    // earnings per year, in O(n log n + years) instead of O(n * years).
    // The events come in time order, so with every bound a time the year of
    // each span is found by walking on from the year of the one before.
    const bool finiteBounds = std::all_of(bounds.begin(), bounds.end(), usableTime);
    std::size_t walked = 0;
    std::vector<double> recurring(years, 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < events.size();) {
        const TimeMs t = events[i].t;
        while (i < events.size() && events[i].t == t) sum += events[i++].change;
        const TimeMs next = i < events.size() ? events[i].t : kInfinity;
        TimeMs a = std::max(t, bounds.front());
        const TimeMs b = std::min({next, now, bounds.back()});
        if (!(b > a) || sum == 0) continue;
        if (finiteBounds) {
            while (bounds[walked + 1] <= a) ++walked;  // a < b <= the last bound
        } else {
            walked = yearOf(a);
        }
        for (std::size_t j = walked; j < years && a < b; ++j) {
            const TimeMs yearEnd = std::min(b, bounds[j + 1]);
            recurring[j] += sum * (yearEnd - a) / averageMonthMs;
            a = yearEnd;
        }
    }

    std::vector<double> paid(years, 0.0);
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const auto& t = paymentTimes[i];
        if (t && *t >= bounds.front() && *t < bounds.back()) paid[yearOf(*t)] += payments[i].amount;
    }

    for (std::size_t j = years; j-- > 0;) {
        const double total = recurring[j] + paid[j];
        if (total >= 0.5) {
            result.push_back(
                YearTotal{firstYear + static_cast<int>(j), recurring[j], paid[j], total});
        }
    }
    return result;
}

MonthRecap lastMonthRecap(const std::vector<Income>& incomes, const std::vector<Payment>& payments,
                          TimeMs now) {
    const LocalDate today = localDate(now);
    const TimeMs monthStart = localMidnight(today.year, today.month, 1);
    const TimeMs month = localMidnight(today.year, today.month - 1, 1);
    const std::vector<MrrPoint> timeline = mrrTimeline(incomes);
    MonthRecap recap;
    recap.month = month;
    recap.mrr = mrrBefore(timeline, monthStart);
    recap.delta = recap.mrr - mrrBefore(timeline, month);
    recap.paid = paymentsInWindow(payments, TimeWindow{month, monthStart});
    return recap;
}

}  // namespace brightfold
