// The popover panel's view model: a pure function of the document and the
// current time, with every figure and text already formatted for the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "app/kit/view_common.hpp"
#include "core/document.hpp"

namespace brightfold {

// The primary goal's block.
struct PopoverGoal {
    std::string target;  // "$10,000 MRR"
    double progress = 0;
    std::string percent;
    bool reached = false;
    std::optional<std::string> remaining;  // null once reached
    std::optional<std::string> note;
};
BF_CONTRACT(PopoverGoal, target, progress, percent, reached, remaining, note)

// "Mar 5:" "Acme" "$500"
struct PopoverPayday {
    std::string label;
    std::string name;
    std::string amount;
};
BF_CONTRACT(PopoverPayday, label, name, amount)

struct PopoverIncome {
    std::string id;
    std::string badge;
    std::string name;
    std::optional<std::string> ends;  // "ends Jun 30"
    std::string mrr;
};
BF_CONTRACT(PopoverIncome, id, badge, name, ends, mrr)

struct PopoverView {
    std::string currency;
    Money mrr;
    Money arr;
    Delta monthChange;
    std::optional<PopoverGoal> goal;
    std::vector<PopoverPayday> paydays;
    std::vector<PopoverIncome> incomes;
};
BF_CONTRACT(PopoverView, currency, mrr, arr, monthChange, goal, paydays, incomes)

PopoverView popoverView(const DataDocument& doc, TimeMs now);

// The `format_money_list` arguments: the frames of one AnimatedMoney glide.
struct MoneyListArgs {
    std::string currency;
    std::vector<double> amounts;
};
BF_CONTRACT(MoneyListArgs, currency, amounts)

// The `fit_popover` argument: the panel's height in CSS pixels.
struct FitPopoverArgs {
    double height = 0;
};
BF_CONTRACT(FitPopoverArgs, height)

// The note beside the remaining amount of a goal not yet reached: "Target
// date passed", "On pace for Mar 2027", "Needs +$124/mo", or none.
std::optional<std::string> popoverGoalNote(const Goal& goal, const std::vector<Income>& incomes,
                                           double mrr, std::string_view currency, TimeMs now);

// The active incomes by current MRR, highest first; equal values keep the
// order of the document.
std::vector<const Income*> popoverIncomes(const std::vector<Income>& incomes, TimeMs now);

}  // namespace brightfold
