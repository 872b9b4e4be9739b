/*
 * Turns the incomes' MRR movements into the card's bars, tooltips and summary lines, and into the
 * CSV export. movementsView picks a time window, has the movements summed by month, finds one
 * scale for all the bars, then stacks each month's kinds in kKinds order. Loss sums are positive
 * magnitudes here, and isGain decides both their sign in text and the half of the bar they go to.
 * Sums under half a cent are left out.
 */
#include "app/movements/movements_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/dashboard/chart_view.hpp"
#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/movements.hpp"

namespace brightfold {

namespace {

struct KindInfo {
    MovementKind kind;
    const char* key;
    const char* label;  // tooltip and legend
    const char* word;   // this month's line
};

// Gains first, in the order they stack up from the axis; then the losses,
// stacking down.
constexpr KindInfo kKinds[] = {
    {MovementKind::New, "new", "New", "new"},
    {MovementKind::Expansion, "expansion", "Expansion", "expansion"},
    {MovementKind::Reactivation, "reactivation", "Reactivation", "reactivation"},
    {MovementKind::Contraction, "contraction", "Contraction", "contraction"},
    {MovementKind::Churn, "churn", "Churn", "churn"},
};

bool isGain(MovementKind kind) {
    return kind == MovementKind::New || kind == MovementKind::Expansion ||
           kind == MovementKind::Reactivation;
}

// The enum's numeric value indexes the per-kind sums and incomes of a month, so the order of
// MovementKind must match those arrays.
std::size_t slot(MovementKind kind) { return static_cast<std::size_t>(kind); }

// "+$400" or "−$300" (a true minus sign), whole amounts where they are whole.
std::string signedMoney(double amount, std::string_view currency) {
    // Anything that would round to zero cents is shown as plain zero, without a sign.
    if (std::fabs(amount) < 0.005) return formatMoney(0, currency);
    return (amount > 0 ? "+" : "\u2212") + formatMoney(std::fabs(amount), currency);
}

std::string oneDecimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string monthKey(int year, int month) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
    return buf;
}

// Names the first three incomes and counts the rest: five give "A, B, C and 2 more". The entries
// of `which` are positions in `incomes`, so it must be the same list the movements were computed
// from.
std::string incomeNames(const std::vector<std::size_t>& which, const std::vector<Income>& incomes) {
    constexpr std::size_t kShown = 3;
    std::string out;
    for (std::size_t i = 0; i < which.size() && i < kShown; ++i) {
        if (!out.empty()) out += ", ";
        out += incomes[which[i]].name;
    }
    if (which.size() > kShown) out += " and " + std::to_string(which.size() - kShown) + " more";
    return out;
}

// The first instant the movements card shows for a timeframe: the chart's
// start, or the first movement for all time.
TimeMs windowStart(const std::vector<Movement>& movements, std::string_view timeframe, TimeMs now) {
    const auto frame = findTimeframe(timeframe);
    // Takes the front movement as the earliest, so the list has to be in time order. Capping at
    // now keeps the window from starting in the future.
    const TimeMs first = movements.empty() ? now : std::min(now, movements.front().t);
    if (!frame || frame->spanMs <= 0) return first;
    // The later of the two wins: with a 90-day span and a first movement 20 days ago, the window
    // starts 20 days ago, without empty leading months.
    return std::max(now - frame->spanMs, first);
}

std::string thisMonthLine(const MonthMovements& m, std::string_view currency) {
    std::string line;
    for (const KindInfo& k : kKinds) {
        const double sum = m.sums[slot(k.kind)];
        if (sum < 0.005) continue;
        if (!line.empty()) line += " \u00b7 ";
        line += signedMoney(isGain(k.kind) ? sum : -sum, currency) + " " + k.word;
    }
    return line.empty() ? "No changes this month" : line;
}

}  // namespace

MovementsView movementsView(const DataDocument& doc, std::string_view timeframe, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    MovementsView view;
    view.title = "MRR movements";
    view.emptyText = "No MRR changes yet. Add an income to see where your MRR comes from.";
    for (const KindInfo& k : kKinds) view.legend.push_back({k.kind, k.label});

    const std::vector<Movement> all = mrrMovements(doc.incomes);
    // Movements can lie in the future, for instance from an income that starts later. If none has
    // happened yet, the card stays empty, with just its title, legend and empty text.
    const bool anyBeforeNow =
        std::any_of(all.begin(), all.end(), [now](const Movement& m) { return m.t <= now; });
    if (!anyBeforeNow) return view;
    view.empty = false;

    const std::vector<MonthMovements> months =
        monthlyMovements(doc.incomes, windowStart(all, timeframe, now), now);
    double scale = 0;
    // One scale for every month, the tallest half on either side of the axis, so bars can be
    // compared with each other and gains with losses.
    for (const MonthMovements& m : months) scale = std::max({scale, m.gains(), m.losses()});
    // Avoids dividing by zero when no month in the window has a gain or loss.
    if (scale <= 0) scale = 1;

    for (const MonthMovements& m : months) {
        MovementBar bar;
        bar.key = monthKey(m.year, m.month);
        bar.label = std::string(shortMonthName(m.month));
        bar.title = formatMonthYear(bar.key + "-01");
        if (view.bars.empty() || m.month == 1) bar.year = std::to_string(m.year);
        double up = 0, down = 0;
        // With new 400, expansion 100, churn 300 and a scale of 500, new runs from 0 with size
        // 0.8, expansion from 0.8 with size 0.2, and churn goes down from 0 with size 0.6.
        for (const KindInfo& k : kKinds) {
            const std::size_t s = slot(k.kind);
            const double sum = m.sums[s];
            if (sum < 0.005) continue;
            // A reference, so adding the sum below moves the starting point of the next piece in
            // the same direction.
            double& edge = isGain(k.kind) ? up : down;
            (isGain(k.kind) ? bar.up : bar.down).push_back({k.kind, edge / scale, sum / scale});
            edge += sum;
            bar.lines.push_back({k.kind, k.label,
                                 signedMoney(isGain(k.kind) ? sum : -sum, currency),
                                 incomeNames(m.incomes[s], doc.incomes)});
        }
        bar.net = m.net / scale;
        bar.netText = "Net " + signedMoney(m.net, currency);
        // Compares addresses, which works because m is a reference into months and not a copy.
        bar.current = &m == &months.back();
        view.bars.push_back(std::move(bar));
    }

    // The last month counts as the current one; back() needs at least one month in the list.
    const MonthMovements& current = months.back();
    view.thisMonth = thisMonthLine(current, currency);
    const auto quick = current.quickRatio();
    view.quickRatio = "Quick ratio " + (quick ? oneDecimal(*quick) : std::string("\u2014"));
    // The rate is a fraction, so 0.015 reads "1.5%"; with no rate to give, a dash stands in.
    const auto churn = current.netChurnRate();
    view.netChurn =
        "Net MRR churn " + (churn ? oneDecimal(*churn * 100) + "%" : std::string("\u2014"));
    return view;
}

// Ignores the card's timeframe. With no movements, or only future ones, the CSV is made from an
// empty list of months.
std::string movementsExport(const DataDocument& doc, TimeMs now) {
    const std::vector<Movement> all = mrrMovements(doc.incomes);
    if (all.empty() || all.front().t > now) return movementsCsv({});
    return movementsCsv(monthlyMovements(doc.incomes, all.front().t, now));
}

}  // namespace brightfold
