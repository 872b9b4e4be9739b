// Goal changes of the main window: the editor's save, delete and making a
// goal primary. None of them writes a history note.
#pragma once

#include <optional>
#include <string>

#include "core/document.hpp"
#include "core/result.hpp"

namespace brightfold {

// What the goal editor hands to its save handler.
struct GoalRecord {
    std::string name;
    std::string emoji;
    std::string metric = "mrr";
    double target = 0;
    std::optional<std::string> deadline;
};

// Adds a goal (id nullopt; it becomes primary when primaryGoalId is null) or
// rewrites the goal with this id and clears its achievedAt, so the save can
// find it reached anew.
Status saveGoal(DataDocument& doc, const std::optional<std::string>& id, const GoalRecord& record,
                TimeMs now);

// Removes the goal; when it was the primary goal the first remaining goal
// becomes primary, or none when no goal is left.
Status deleteGoal(DataDocument& doc, const std::string& id);

Status makeGoalPrimary(DataDocument& doc, const std::string& id);

}  // namespace brightfold
