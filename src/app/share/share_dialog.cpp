/*
 * Turns the document and the current options into the dialog's texts and switch rows, changing
 * neither, and makes the default file name. Whether a goal or an active income exists decides how
 * the first two rows read and behave.
 */
#include "app/share/share_dialog.hpp"

#include <algorithm>

#include "core/dates.hpp"

namespace brightfold {

ShareDialogView shareDialogView(const DataDocument& doc, const ShareOptions& options) {
    const bool hasGoal = !doc.goals.empty();
    // Inactive incomes don't count, so a document holding just those leaves the chart row
    // disabled.
    const bool hasActive = std::any_of(doc.incomes.begin(), doc.incomes.end(),
                                       [](const Income& i) { return i.active; });
    ShareDialogView view;
    view.title = "Share your progress";
    view.previewAlt = "Share card preview";
    view.metric = {"Metric", {{"mrr", "MRR"}, {"arr", "ARR"}}};
    view.appearance = {"Appearance", {{"light", "Light"}, {"dark", "Dark"}}};
    // With showGoal true but no goals, the row is off and disabled, while the option keeps its
    // value.
    view.rows = {
        {ShareSwitch::showGoal, "Goal progress",
         hasGoal ? "Meter toward your primary goal" : "Set a goal to include it",
         options.showGoal && hasGoal, hasGoal},
        {ShareSwitch::showChart, "Revenue chart",
         hasActive ? "MRR over time, all time" : "Add an income to include it",
         options.showChart && hasActive, hasActive},
        {ShareSwitch::hideAmounts, "Hide amounts", "Percentages only — no dollar figures",
         options.hideAmounts, true},
    };
    view.copyLabel = "Copy image";
    view.saveLabel = "Save PNG…";
    view.status = {"Copied", "Saved", "Failed"};
    return view;
}

std::string shareDefaultFileName(TimeMs now) {
    return "brightfold-" + timestampString(now).substr(0, 10) + ".png";
}

}  // namespace brightfold
