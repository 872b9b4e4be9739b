// The goal editor: starting fields, validity, the "Currently at" preview and
// the record its save hands on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/contract.hpp"
#include "app/goals/goal_actions.hpp"
#include "app/kit/view_common.hpp"
#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// Goal editor fields, as text.
struct GoalDraft {
    std::string name, emoji, target;
    std::string metric = "mrr";  // "mrr" or "arr"
    std::string deadline;
};
BF_CONTRACT(GoalDraft, name, emoji, target, metric, deadline)

// The arguments of goal_editor_init, _preview and goal_save; id null (or "")
// for a new goal.
struct GoalEditorArgs {
    std::optional<std::string> id;
    GoalDraft draft;
};
BF_CONTRACT(GoalEditorArgs, id, draft)

struct GoalEditorLabels {
    std::string name;
    std::string namePlaceholder;
    std::string icon;
    std::string target;
    std::string targetPlaceholder;
    std::string metric;
    std::string deadline;
    std::string cancel;
};
BF_CONTRACT(GoalEditorLabels, name, namePlaceholder, icon, target, targetPlaceholder, metric,
            deadline, cancel)

struct GoalEditorInit {
    std::optional<std::string> id;
    std::string title;
    std::string submitLabel;
    GoalDraft draft;
    std::vector<std::string> emojiPresets;
    std::vector<EditorChoice> metrics;
    GoalEditorLabels labels;
};
BF_CONTRACT(GoalEditorInit, id, title, submitLabel, draft, emojiPresets, metrics, labels)

struct GoalEditorPreview {
    bool valid = false;
    bool canSubmit = false;
    std::string preview;  // "Currently at 28% ($4,200 MRR)"
};
BF_CONTRACT(GoalEditorPreview, valid, canSubmit, preview)

// Name not empty, target a positive number, metric mrr or arr.
bool goalDraftValid(const GoalDraft& draft);
Result<GoalRecord> goalRecordFromDraft(const GoalDraft& draft);

GoalEditorInit goalEditorInit(const Goal* goal);
// "Currently at 28% ($4,200 MRR)", or the prompt while the form is not valid.
GoalEditorPreview goalEditorPreview(const DataDocument& doc, const GoalDraft& draft, TimeMs now);

}  // namespace brightfold
