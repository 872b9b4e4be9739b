/*
 * Turns the rate periods of incomes into dated changes of monthly recurring revenue, and totals
 * them by calendar month. Each active income is walked on its own to give signed steps, each
 * classed by the level before and after it. mrrMovements merges these in time order, and
 * monthlyMovements depends on that order to sort them into months in a single pass. The monthly
 * figures then feed the ratios and the CSV text.
 */
#include "core/movements.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dates.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

// Rates closer to zero than this count as no revenue: floating residue of
// cadence factors must not read as a tiny live subscription.
constexpr double kNone = 1e-9;

bool none(double mrr) { return std::fabs(mrr) < kNone; }

// The enum value is the index into the per-kind arrays, so the kinds must number from 0 to
// kMovementKinds - 1.
std::size_t slot(MovementKind kind) { return static_cast<std::size_t>(kind); }

// The steps of one income: its periods in time order, with a step down to
// nothing wherever one period ends before the next begins.
void incomeMovements(const Income& income, std::size_t index, std::vector<Movement>& out) {
    std::vector<RatePeriod> periods = ratePeriods(income);
    std::sort(periods.begin(), periods.end(),
              [](const RatePeriod& a, const RatePeriod& b) { return a.from < b.from; });
    // `level` is the rate in force, `earnedBefore` tells a return from a first start, and
    // `openUntil` is the end of the latest period. A rate of 10 that stops, then resumes at 10
    // after a gap, gives New +10, Churn -10 and Reactivation +10.
    double level = 0;
    bool earnedBefore = false;
    TimeMs openUntil = 0;
    auto step = [&](TimeMs t, double to) {
        // Adjoining periods at the same rate give no movement.
        if (to == level) return;
        MovementKind kind;
        if (none(level)) {
            kind = earnedBefore ? MovementKind::Reactivation : MovementKind::New;
        } else if (none(to)) {
            kind = MovementKind::Churn;
        } else {
            kind = to > level ? MovementKind::Expansion : MovementKind::Contraction;
        }
        out.push_back({t, kind, to - level, index});
        if (!none(to)) earnedBefore = true;
        level = to;
    };
    for (const RatePeriod& p : periods) {
        // The gap is closed before the new period opens; otherwise a pause would vanish or look
        // like a change of rate. Periods that touch skip this, so going from 10 straight to 15 is
        // one Expansion of +5.
        if (!none(level) && openUntil < p.from) step(openUntil, 0);
        step(p.from, p.mrr);
        openUntil = p.to;
    }
    // An infinite end means the income is still running, so no churn is recorded.
    if (!none(level) && std::isfinite(openUntil)) step(openUntil, 0);
}

std::string money(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // A tiny negative such as -0.001 prints as "-0.00"; the sign is dropped.
    if (s == "-0.00") s = "0.00";
    return s;
}

}  // namespace

std::vector<Movement> mrrMovements(const std::vector<Income>& incomes) {
    std::vector<Movement> out;
    out.reserve(incomes.size() * 2);
    for (std::size_t i = 0; i < incomes.size(); ++i) {
        // Inactive incomes are skipped but still use up an index, so Movement::income stays a
        // position in the caller's list.
        if (incomes[i].active) incomeMovements(incomes[i], i, out);
    }
    // Stable, so movements at the same moment stay in the order of their incomes.
    std::stable_sort(out.begin(), out.end(),
                     [](const Movement& a, const Movement& b) { return a.t < b.t; });
    return out;
}

double MonthMovements::gains() const {
    return sums[slot(MovementKind::New)] + sums[slot(MovementKind::Expansion)] +
           sums[slot(MovementKind::Reactivation)];
}

double MonthMovements::losses() const {
    return sums[slot(MovementKind::Contraction)] + sums[slot(MovementKind::Churn)];
}

// Empty when nothing was lost, which avoids dividing by zero. Gains of 30 against losses of 20
// give 1.5.
std::optional<double> MonthMovements::quickRatio() const {
    if (losses() <= 0) return std::nullopt;
    return gains() / losses();
}

// New and reactivated revenue is left out. The rate is negative when expansion outweighs the
// losses: from 200, churn 10, contraction 4 and expansion 20 give -6 / 200 = -0.03.
std::optional<double> MonthMovements::netChurnRate() const {
    if (none(startMrr)) return std::nullopt;
    return (sums[slot(MovementKind::Churn)] + sums[slot(MovementKind::Contraction)] -
            sums[slot(MovementKind::Expansion)]) /
           startMrr;
}

std::vector<MonthMovements> monthlyMovements(const std::vector<Income>& incomes, TimeMs from,
                                             TimeMs to) {
    std::vector<MonthMovements> months;
    if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to)) return months;
    const LocalDate first = localDate(from);
    const LocalDate last = localDate(to);
    // Both end months count in full, whatever the day: November 2023 to February 2024 is 12 - 9 +
    // 1 = 4.
    const long count = (last.year - first.year) * 12L + (last.month - first.month) + 1;
    // A range of more than a few centuries is a caller's mistake, not a chart.
    if (count <= 0 || count > 12 * 500) return months;
    months.resize(static_cast<std::size_t>(count));
    // One more start than months: the last entry is the exclusive end of the range.
    std::vector<TimeMs> starts(months.size() + 1);
    for (std::size_t k = 0; k <= months.size(); ++k) {
        // The month number can pass 12, as November plus 3 gives 14, so localMidnight has to carry
        // it into the next year.
        starts[k] = localMidnight(first.year, first.month + static_cast<int>(k), 1);
        if (k < months.size()) {
            const LocalDate d = localDate(starts[k]);
            months[k].year = d.year;
            months[k].month = d.month;
        }
    }

    const std::vector<Movement> movements = mrrMovements(incomes);
    // The month in which each income was last counted under each kind, so
    // that counting distinct incomes stays linear.
    std::vector<std::size_t> lastCounted[kMovementKinds];
    // months.size() is no valid month index, so it stands for "not counted yet".
    for (auto& seen : lastCounted) seen.assign(incomes.size(), months.size());
    double before = 0;
    std::size_t k = 0;
    for (const Movement& m : movements) {
        if (m.t < starts.front()) {
            before += m.change;
            continue;
        }
        // The rest is later still, as the list is sorted. This also keeps the search below from
        // running past the last start.
        if (m.t >= starts.back()) break;
        while (m.t >= starts[k + 1]) ++k;
        MonthMovements& month = months[k];
        const std::size_t s = slot(m.kind);
        month.sums[s] += std::fabs(m.change);
        month.net += m.change;
        // An income that expands twice in a month adds both changes to the sum but is listed once.
        if (lastCounted[s][m.income] != k) {
            lastCounted[s][m.income] = k;
            month.incomes[s].push_back(m.income);
        }
    }
    // The MRR before each month: what ran before the range plus each month's net.
    double mrr = before;
    for (MonthMovements& month : months) {
        // Only the reported figure is snapped to zero below half a cent; the running total keeps
        // its exact value.
        month.startMrr = std::fabs(mrr) < 0.005 ? 0 : mrr;
        mrr += month.net;
        for (std::size_t s = 0; s < kMovementKinds; ++s)
            month.incomeCounts[s] = month.incomes[s].size();
    }
    return months;
}

std::string movementsCsv(const std::vector<MonthMovements>& months) {
    std::string out = "Month,New,Expansion,Contraction,Churn,Reactivation,Net,Quick ratio\n";
    for (const MonthMovements& m : months) {
        char month[16];
        std::snprintf(month, sizeof month, "%04d-%02d", m.year, m.month);
        out += month;
        // Columns come out in slot order, so the header text has to list the kinds in the order of
        // MovementKind.
        for (std::size_t s = 0; s < kMovementKinds; ++s) {
            out += ',';
            out += money(m.sums[s]);
        }
        out += ',';
        out += money(m.net);
        out += ',';
        // Without losses there is no ratio and the last cell stays empty.
        if (auto q = m.quickRatio()) out += money(*q);
        out += "\n";
    }
    return out;
}

}  // namespace brightfold
