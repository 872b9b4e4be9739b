#include "core/revenue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/dates.hpp"
#include "core/revenue_events.hpp"

namespace brightfold {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A set, non-empty and readable date field.
std::optional<TimeMs> readField(const std::optional<std::string>& field) {
    if (!field || field->empty()) return std::nullopt;
    return parseDate(*field);
}

}  // namespace

std::optional<TimeMs> incomeStart(const Income& income) {
    if (auto since = readField(income.since)) return since;
    return parseDate(income.createdAt);
}

bool isEnded(const Income& income, TimeMs now) {
    const auto until = readField(income.until);
    return until && *until <= now;
}

bool isNotStarted(const Income& income, TimeMs now) {
    const auto since = readField(income.since);
    return since && *since > now;
}

std::optional<std::size_t> currentRateIndex(const Income& income, TimeMs now) {
    if (!income.rates || income.rates->empty()) return std::nullopt;
    const std::vector<RateChange>& rates = *income.rates;
    // The entries in day order (as the rate periods take them): the first
    // counts from the income's start, each later one with a readable day
    // from that day on.
    std::vector<std::size_t> order(rates.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rates[a].from < rates[b].from; });
    std::size_t current = order[0];
    for (std::size_t k = 1; k < order.size(); ++k) {
        const auto from = parseDate(rates[order[k]].from);
        if (from && *from <= now) current = order[k];
    }
    return current;
}

double incomeMrr(const Income& income, TimeMs now) {
    if (!income.active || isEnded(income, now) || isNotStarted(income, now)) return 0;
    // With a rate history, the rate in force now: a change dated later
    // counts only from its day on.
    if (auto k = currentRateIndex(income, now)) {
        const RateChange& rate = (*income.rates)[*k];
        return rate.amount * cadenceFactor(rate.cadence);
    }
    return income.amount * cadenceFactor(income.cadence);
}

double totalMrr(const std::vector<Income>& incomes, TimeMs now) {
    double sum = 0;
    for (const Income& income : incomes) sum += incomeMrr(income, now);
    return sum;
}

std::vector<RatePeriod> ratePeriods(const Income& income) {
    std::vector<RatePeriod> periods;
    const auto start = incomeStart(income);
    if (!start) return periods;  // no readable start: the income has no life span
    const auto until = readField(income.until);
    const TimeMs end = until ? *until : kInfinity;
    if (end <= *start) return periods;

    struct Entry {
        TimeMs from;  // unused for the first entry
        double mrr;
    };
    std::vector<Entry> entries;
    if (income.rates && !income.rates->empty()) {
        std::vector<const RateChange*> sorted;
        sorted.reserve(income.rates->size());
        for (const RateChange& r : *income.rates) sorted.push_back(&r);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const RateChange* a, const RateChange* b) { return a->from < b->from; });
        entries.reserve(sorted.size());
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            const double mrr = sorted[k]->amount * cadenceFactor(sorted[k]->cadence);
            if (k == 0) {
                entries.push_back({*start, mrr});
                continue;
            }
            // A later entry whose day cannot be read marks no change.
            if (auto from = parseDate(sorted[k]->from)) entries.push_back({*from, mrr});
        }
    } else {
        entries.push_back({*start, income.amount * cadenceFactor(income.cadence)});
    }

    periods.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TimeMs begin = k == 0 ? *start : std::max(*start, entries[k].from);
        const TimeMs finish = k + 1 < entries.size() ? std::min(end, entries[k + 1].from) : end;
        if (finish > begin) periods.push_back(RatePeriod{begin, finish, entries[k].mrr});
    }
    return periods;
}

double earnedInWindow(const Income& income, const TimeWindow& window, TimeMs now) {
    if (!income.active || std::isnan(now)) return 0;
    double sum = 0;
    for (const RatePeriod& p : ratePeriods(income)) {
        const TimeMs begin = std::max(window.start, p.from);
        const TimeMs finish = std::min({window.end, p.to, now});
        if (finish > begin) sum += p.mrr * (finish - begin) / averageMonthMs;
    }
    return sum;
}

double earnedAllTime(const Income& income, TimeMs now) {
    return earnedInWindow(income, TimeWindow{-kInfinity, kInfinity}, now);
}

double totalEarnedInWindow(const std::vector<Income>& incomes, const TimeWindow& window,
                           TimeMs now) {
    double sum = 0;
    for (const Income& income : incomes) sum += earnedInWindow(income, window, now);
    return sum;
}

double totalEarnedAllTime(const std::vector<Income>& incomes, TimeMs now) {
    double sum = 0;
    for (const Income& income : incomes) sum += earnedAllTime(income, now);
    return sum;
}

double sumPayments(const std::vector<Payment>& payments) {
    double sum = 0;
    for (const Payment& p : payments) sum += p.amount;
    return sum;
}

double paymentsThisYear(const std::vector<Payment>& payments, TimeMs now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", localDate(now).year);
    const std::string_view prefix(year);
    double sum = 0;
    for (const Payment& p : payments) {
        if (std::string_view(p.date).substr(0, prefix.size()) == prefix) sum += p.amount;
    }
    return sum;
}

bool isDateInWindow(std::string_view date, const TimeWindow& window) {
    const auto t = parseDate(date);
    return t && *t >= window.start && *t < window.end;
}

double paymentsInWindow(const std::vector<Payment>& payments, const TimeWindow& window) {
    double sum = 0;
    for (const Payment& p : payments) {
        if (isDateInWindow(p.date, window)) sum += p.amount;
    }
    return sum;
}

SummerWindow summerWindow(TimeMs now) {
    const LocalDate today = localDate(now);
    const int year = today.month >= 6 ? today.year : today.year - 1;
    SummerWindow w;
    w.start = localMidnight(year, 6, 1);
    w.end = localMidnight(year, 9, 1);
    w.year = year;
    return w;
}

namespace detail {

std::vector<MrrEvent> mrrEvents(const std::vector<Income>& incomes) {
    std::vector<MrrEvent> events;
    for (const Income& income : incomes) {
        if (!income.active) continue;
        for (const RatePeriod& p : ratePeriods(income)) {
            events.push_back({p.from, p.mrr});
            if (std::isfinite(p.to)) events.push_back({p.to, -p.mrr});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const MrrEvent& a, const MrrEvent& b) { return a.t < b.t; });
    return events;
}

}  // namespace detail

std::vector<MrrPoint> mrrTimeline(const std::vector<Income>& incomes) {
    const std::vector<detail::MrrEvent> events = detail::mrrEvents(incomes);
    std::vector<MrrPoint> points;
    double sum = 0;
    for (const detail::MrrEvent& e : events) {
        sum += e.change;
        if (!points.empty() && points.back().t == e.t) {
            points.back().mrr = sum;
        } else {
            points.push_back({e.t, sum});
        }
    }
    // Clear floating-point residue left once every income has ended.
    for (MrrPoint& p : points) {
        if (std::fabs(p.mrr) < 0.005) p.mrr = 0;
    }
    return points;
}

namespace {

// Index of the first point that does not qualify (t before, or at or before,
// `time`). The timeline is ordered by time, so a binary search finds the same
// point as a scan from the start would.
template <class Qualifies>
std::size_t firstNotQualifying(const std::vector<MrrPoint>& timeline, Qualifies qualifies) {
    std::size_t lo = 0, hi = timeline.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (qualifies(timeline[mid])) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

double mrrBefore(const std::vector<MrrPoint>& timeline, TimeMs time) {
    const std::size_t i =
        firstNotQualifying(timeline, [time](const MrrPoint& p) { return p.t < time; });
    return i == 0 ? 0 : timeline[i - 1].mrr;
}

double mrrAtOrBefore(const std::vector<MrrPoint>& timeline, TimeMs time) {
    const std::size_t i =
        firstNotQualifying(timeline, [time](const MrrPoint& p) { return p.t <= time; });
    return i == 0 ? 0 : timeline[i - 1].mrr;
}

double metricValue(double mrr, std::string_view metric) { return metric == "arr" ? mrr * 12 : mrr; }

double goalProgress(const Goal& goal, double mrr) {
    if (!(goal.target > 0)) return 0;  // also a NaN target
    return std::min(1.0, metricValue(mrr, goal.metric) / goal.target);
}

}  // namespace brightfold
