/*
 * Turns the document and one clock reading into the finished texts of the popover panel.
 * popoverView totals the MRR once and passes that figure to the headline amounts, the month's
 * change and the goal block, so they all rest on the same number. The payday and income rows are
 * built from the same document and the same `now`. Everything is read only, and the returned view
 * holds its own strings.
 */
#include "app/popover/popover_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/dashboard/dashboard_view.hpp"
#include "app/kit/view_common.hpp"
#include "core/dates.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

std::optional<std::string> popoverGoalNote(const Goal& goal, const std::vector<Income>& incomes,
                                           double mrr, std::string_view currency, TimeMs now) {
    // The tests run in order of precedence: a reached goal gets no note, and a passed target date
    // wins over any pace or projection.
    if (goalProgress(goal, mrr) >= 1) return std::nullopt;
    const GoalProjection p = goalProjection(goal, incomes, mrr, now);
    if (p.overdue) return "Target date passed";
    // No monthly need leaves only the projected date to report; without that either, the note is
    // dropped.
    if (!p.neededMrrPerMonth) {
        if (!p.projectedAt) return std::nullopt;
        return "On pace for " + formatMonthYear(timestampString(*p.projectedAt));
    }
    // Rounded up so that the stated need is not too low: 123.2 goes to the formatter as 124.
    return "Needs +" + formatMoney(std::ceil(*p.neededMrrPerMonth), currency) + "/mo";
}

std::vector<const Income*> popoverIncomes(const std::vector<Income>& incomes, TimeMs now) {
    std::vector<std::pair<double, const Income*>> rows;
    for (const Income& income : incomes) {
        // The MRR is worked out once per income here, not in each comparison. The row keeps the
        // address of the caller's element, so the returned pointers hold only while that vector
        // lives and is not resized.
        if (income.active) rows.emplace_back(incomeMrr(income, now), &income);
    }
    // The comparison looks at the MRR alone and the sort is stable, so two incomes of 500 stay in
    // document order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Income*> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(row.second);
    return out;
}

namespace {

std::optional<PopoverGoal> goalBlock(const DataDocument& doc, double mrr, TimeMs now) {
    const Goal* goal = primaryGoal(doc);
    if (!goal) return std::nullopt;
    const std::string& currency = doc.settings.currency;
    const double progress = goalProgress(*goal, mrr);
    PopoverGoal out;
    out.target = formatMoney(goal->target, currency) + " " + metricUpper(goal->metric);
    out.progress = progress;
    out.percent = percentText(progress);
    // Decided on the raw progress, not on the percent text, so 0.999 still counts as open and gets
    // its remaining amount and note.
    out.reached = progress >= 1;
    if (!out.reached) {
        // The MRR is converted to the goal's metric first, so that both sides of the subtraction
        // are in the same unit.
        out.remaining = formatMoney(goal->target - metricValue(mrr, goal->metric), currency);
        out.note = popoverGoalNote(*goal, doc.incomes, mrr, currency, now);
    }
    return out;
}

std::vector<PopoverPayday> paydayRows(const DataDocument& doc, TimeMs now) {
    std::vector<PopoverPayday> rows;
    for (const Payday& payday : upcomingPaydays(doc.incomes, 3, now)) {
        // A payday without an income still gets its row, with an empty name.
        rows.push_back({formatMonthDay(localDateString(payday.at)) + ":",
                        payday.income ? payday.income->name : std::string(),
                        formatMoney(payday.amount, doc.settings.currency)});
    }
    return rows;
}

std::vector<PopoverIncome> incomeRows(const DataDocument& doc, TimeMs now) {
    std::vector<PopoverIncome> rows;
    for (const Income* income : popoverIncomes(doc.incomes, now)) {
        PopoverIncome row;
        row.id = income->id;
        row.badge = recordBadge(income->emoji, income->name);
        row.name = income->name;
        if (income->until) row.ends = "ends " + formatMonthDay(*income->until);
        row.mrr = formatMoney(incomeMrr(*income, now), doc.settings.currency);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PopoverView popoverView(const DataDocument& doc, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const double mrr = totalMrr(doc.incomes, now);
    // Filled by position, so the order must follow the fields of PopoverView. The second and third
    // values have the same type, and swapping them would still compile. An MRR of 500 gives a
    // yearly figure of 6000.
    return PopoverView{currency,
                       money(mrr, currency),
                       money(mrr * 12, currency),
                       deltaBadge(mrrChangeThisMonth(doc.incomes, mrr, now), currency, ""),
                       goalBlock(doc, mrr, now),
                       paydayRows(doc, now),
                       incomeRows(doc, now)};
}

}  // namespace brightfold
