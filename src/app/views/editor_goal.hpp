// The goal editor: starting fields, validity, the "Currently at" preview and
// the record its save hands on.
#pragma once

#include <optional>
#include <string>

#include "app/actions/goal_actions.hpp"
#include "core/document.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace brightfold {

// Goal editor fields, as text.
struct GoalDraft {
    std::string name, emoji, target, metric = "mrr", deadline;
};
GoalDraft goalDraftFromJson(const Json& json);

// Name not empty, target a positive number, metric mrr or arr.
bool goalDraftValid(const GoalDraft& draft);
Result<GoalRecord> goalRecordFromDraft(const GoalDraft& draft);

Json goalEditorInit(const Goal* goal);
// "Currently at 28% ($4,200 MRR)", or the prompt while the form is not valid.
Json goalEditorPreview(const DataDocument& doc, const GoalDraft& draft, TimeMs now);

}  // namespace brightfold
