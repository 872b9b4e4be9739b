/*
 * Converts between a stored goal and the editor's text fields. goalEditorInit fills the draft,
 * goalEditorPreview judges it while it is being edited, and goalRecordFromDraft turns it into the
 * record to save. The preview and the save both rest on goalDraftValid, while the deadline is
 * checked only in goalRecordFromDraft.
 */
#include "app/goals/goal_editor.hpp"

#include <algorithm>

#include "app/kit/editor_fields.hpp"
#include "app/kit/view_common.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

bool goalDraftValid(const GoalDraft& d) {
    const std::optional<double> target = readAmount(d.target);
    // A name of only spaces fails. The target is tested for a value before it is dereferenced, so
    // the order of the conditions matters.
    return !trimText(d.name).empty() && target && *target > 0 &&
           (d.metric == "mrr" || d.metric == "arr");
}

Result<GoalRecord> goalRecordFromDraft(const GoalDraft& d) {
    // This check also makes the dereference of readAmount below valid, so it has to stay first.
    if (!goalDraftValid(d)) return fail("Enter a name and a target");
    if (!d.deadline.empty() && !isLocalDateString(d.deadline)) return fail("Invalid date");
    GoalRecord r;
    r.name = std::string(trimText(d.name));
    r.emoji = std::string(trimText(d.emoji));
    r.metric = d.metric;
    r.target = *readAmount(d.target);
    if (!d.deadline.empty()) r.deadline = d.deadline;
    return r;
}

GoalEditorInit goalEditorInit(const Goal* goal) {
    GoalEditorInit init;
    if (goal) {
        init.id = goal->id;
        init.draft.name = goal->name;
        init.draft.emoji = goal->emoji;
        init.draft.target = numberText(goal->target);
        // Any other stored metric leaves the draft at its default, "mrr".
        if (goal->metric == "arr" || goal->metric == "mrr") init.draft.metric = goal->metric;
        init.draft.deadline = goal->deadline.value_or("");
    }
    init.title = goal ? "Edit goal" : "New goal";
    init.submitLabel = goal ? "Save changes" : "Add goal";
    init.emojiPresets = {"🎯", "📈", "🏆", "💰", "🚀", "🏖\ufe0f"};
    init.metrics = {{"mrr", "MRR"}, {"arr", "ARR"}};
    // The texts fill GoalEditorLabels by position, so their order must follow the order of its
    // fields.
    init.labels = {"Name",  "Q4 revenue target", "Icon (optional)",        "Target",
                   "15000", "Measured as",       "Target date (optional)", "Cancel"};
    return init;
}

GoalEditorPreview goalEditorPreview(const DataDocument& doc, const GoalDraft& draft, TimeMs now) {
    const bool valid = goalDraftValid(draft);
    std::string preview = "Enter a name and a target to see where you stand";
    if (valid) {
        const double value = metricValue(totalMrr(doc.incomes, now), draft.metric);
        const double target = *readAmount(draft.target);
        // An MRR of 4200 against a target of 15000 gives 0.28, shown as 28%. An MRR of 20000 is
        // capped at 100%, while the amount in brackets stays 20000. Validity guarantees a target
        // above zero for the division.
        preview = "Currently at " + percentText(std::min(1.0, value / target)) + " (" +
                  formatMoney(value, doc.settings.currency) + " " + metricUpper(draft.metric) + ")";
    }
    // With a good name and target but a malformed deadline, valid is true and canSubmit is false,
    // so the preview text still shows.
    return GoalEditorPreview{valid, valid && goalRecordFromDraft(draft).ok(), preview};
}

}  // namespace brightfold
