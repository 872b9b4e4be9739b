/*
 * Turns the text of the goal form into a checked record and builds the JSON for its starting
 * fields and live preview. goalDraftValid is the common gate: the record builder and the preview
 * both pass it before they dereference the parsed target. The deadline is judged later, in
 * goalRecordFromDraft, so a draft can count as valid and still be refused. Nothing here keeps
 * state or changes the document.
 */
#include "app/views/editor_goal.hpp"

#include <algorithm>

#include "app/views/editor_fields.hpp"
#include "app/views/main_common.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

GoalDraft goalDraftFromJson(const Json& json) {
    GoalDraft d;
    d.name = draftText(json, "name");
    d.emoji = draftText(json, "emoji");
    d.target = draftText(json, "target");
    d.metric = draftText(json, "metric");
    if (d.metric.empty()) d.metric = "mrr";
    d.deadline = draftText(json, "deadline");
    return d;
}

bool goalDraftValid(const GoalDraft& d) {
    const std::optional<double> target = readAmount(d.target);
    // The target is tested before it is dereferenced, and a name made only of spaces fails because
    // it is trimmed first.
    return !trimText(d.name).empty() && target && *target > 0 && (d.metric == "mrr" || d.metric == "arr");
}

Result<GoalRecord> goalRecordFromDraft(const GoalDraft& d) {
    if (!goalDraftValid(d)) return fail("Enter a name and a target");
    if (!d.deadline.empty() && !isLocalDateString(d.deadline)) return fail("Invalid date");
    GoalRecord r;
    r.name = std::string(trimText(d.name));
    r.emoji = std::string(trimText(d.emoji));
    r.metric = d.metric;
    // Dereferencing relies on goalDraftValid having read this same text.
    r.target = *readAmount(d.target);
    if (!d.deadline.empty()) r.deadline = d.deadline;
    return r;
}

Json goalEditorInit(const Goal* goal) {
    // A stored metric other than arr or mrr opens as mrr, since goalDraftValid would refuse it.
    Json draft = {{"name", goal ? goal->name : ""},
                  {"emoji", goal ? goal->emoji : ""},
                  {"target", goal ? numberText(goal->target) : ""},
                  {"metric", goal && (goal->metric == "arr" || goal->metric == "mrr") ? goal->metric : "mrr"},
                  {"deadline", goal ? goal->deadline.value_or("") : ""}};
    return Json{
        {"id", goal ? Json(goal->id) : Json(nullptr)},
        {"title", goal ? "Edit goal" : "New goal"},
        {"submitLabel", goal ? "Save changes" : "Add goal"},
        {"draft", draft},
        {"emojiPresets", Json::array({"🎯", "📈", "🏆", "💰", "🚀", "🏖\ufe0f"})},
        {"metrics", Json::array({{{"value", "mrr"}, {"label", "MRR"}}, {{"value", "arr"}, {"label", "ARR"}}})},
        {"labels",
         {{"name", "Name"},
          {"namePlaceholder", "Q4 revenue target"},
          {"icon", "Icon (optional)"},
          {"target", "Target"},
          {"targetPlaceholder", "15000"},
          {"metric", "Measured as"},
          {"deadline", "Target date (optional)"},
          {"cancel", "Cancel"}}},
    };
}

Json goalEditorPreview(const DataDocument& doc, const GoalDraft& draft, TimeMs now) {
    const bool valid = goalDraftValid(draft);
    std::string preview = "Enter a name and a target to see where you stand";
    if (valid) {
        // A valid target is above 0, so the division below is defined. With 4200 against 15000 the
        // share is 0.28; 20000 against 15000 is capped at 1, while the money shown stays 20000.
        const double value = metricValue(totalMrr(doc.incomes, now), draft.metric);
        const double target = *readAmount(draft.target);
        preview = "Currently at " + percentText(std::min(1.0, value / target)) + " (" +
                  formatMoney(value, doc.settings.currency) + " " + metricUpper(draft.metric) + ")";
    }
    // A deadline of "2025-02-30" keeps valid true and the progress line visible, but turns
    // canSubmit off.
    return Json{{"valid", valid}, {"canSubmit", valid && goalRecordFromDraft(draft).ok()}, {"preview", preview}};
}

}  // namespace brightfold
