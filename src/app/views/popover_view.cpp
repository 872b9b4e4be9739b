/*
 * Turns the document and a given time into the popover's Json, with popoverView as the entry
 * point. It works out the total MRR once and hands that figure to the yearly amount, the month
 * change and the goal block, so these agree with each other. The helpers take the same `now`, so
 * the order of the incomes, their amounts and the goal's note describe one moment. Nothing is kept
 * between calls, and the income pointers used on the way point into the document.
 */
#include "app/views/popover_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/views/dashboard_view.hpp"
#include "app/views/main_common.hpp"
#include "core/dates.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

std::optional<std::string> popoverGoalNote(const Goal& goal, const std::vector<Income>& incomes,
                                           double mrr, std::string_view currency, TimeMs now) {
    // The order of the tests matters: a reached goal has no note even when its date has passed,
    // and an overdue one says so before any pace is considered.
    if (goalProgress(goal, mrr) >= 1) return std::nullopt;
    const GoalProjection p = goalProjection(goal, incomes, mrr, now);
    if (p.overdue) return "Target date passed";
    // Without a needed monthly gain the note falls back to the projected month, or to none when
    // there is no projection either.
    if (!p.neededMrrPerMonth) {
        if (!p.projectedAt) return std::nullopt;
        return "On pace for " + formatMonthYear(timestampString(*p.projectedAt));
    }
    // Rounded up, so a need of 123.2 reads as 124 and not as a gain that falls short.
    return "Needs +" + formatMoney(std::ceil(*p.neededMrrPerMonth), currency) + "/mo";
}

std::vector<const Income*> popoverIncomes(const std::vector<Income>& incomes, TimeMs now) {
    std::vector<std::pair<double, const Income*>> rows;
    for (const Income& income : incomes) {
        // The MRR is stored beside the pointer so that sorting compares ready figures. The
        // pointers lead into `incomes` and hold only while that vector is left unchanged.
        if (income.active) rows.emplace_back(incomeMrr(income, now), &income);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Income*> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(row.second);
    return out;
}

namespace {

Json goalBlock(const DataDocument& doc, double mrr, TimeMs now) {
    const Goal* goal = primaryGoal(doc);
    if (!goal) return nullptr;
    const std::string& currency = doc.settings.currency;
    const double progress = goalProgress(*goal, mrr);
    const bool reached = progress >= 1;
    Json remaining = nullptr;
    Json note = nullptr;
    // Both stay null once the goal is reached.
    if (!reached) {
        remaining = formatMoney(goal->target - metricValue(mrr, goal->metric), currency);
        note = optionalText(popoverGoalNote(*goal, doc.incomes, mrr, currency, now));
    }
    return Json{{"target", formatMoney(goal->target, currency) + " " + metricUpper(goal->metric)},
                {"progress", progress},
                {"percent", percentText(progress)},
                {"reached", reached},
                {"remaining", std::move(remaining)},
                {"note", std::move(note)}};
}

Json paydayRows(const DataDocument& doc, TimeMs now) {
    Json rows = Json::array();
    for (const Payday& payday : upcomingPaydays(doc.incomes, 3, now)) {
        // A payday without an income gets an empty name.
        rows.push_back(Json{{"label", formatMonthDay(localDateString(payday.at)) + ":"},
                            {"name", payday.income ? payday.income->name : std::string()},
                            {"amount", formatMoney(payday.amount, doc.settings.currency)}});
    }
    return rows;
}

Json incomeRows(const DataDocument& doc, TimeMs now) {
    Json rows = Json::array();
    for (const Income* income : popoverIncomes(doc.incomes, now)) {
        Json ends = nullptr;
        if (income->until) ends = "ends " + formatMonthDay(*income->until);
        rows.push_back(Json{{"id", income->id},
                            {"badge", recordBadge(income->emoji, income->name)},
                            {"name", income->name},
                            {"ends", std::move(ends)},
                            {"mrr", formatMoney(incomeMrr(*income, now), doc.settings.currency)}});
    }
    return rows;
}

}  // namespace

Json popoverView(const DataDocument& doc, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    // One monthly figure feeds everything below: 4,300 a month gives 51,600 as the yearly amount.
    const double mrr = totalMrr(doc.incomes, now);
    return Json{{"currency", currency},
                {"mrr", moneyJson(mrr, currency)},
                {"arr", moneyJson(mrr * 12, currency)},
                {"monthChange", deltaBadge(mrrChangeThisMonth(doc.incomes, mrr, now), currency, "")},
                {"goal", goalBlock(doc, mrr, now)},
                {"paydays", paydayRows(doc, now)},
                {"incomes", incomeRows(doc, now)}};
}

}  // namespace brightfold
