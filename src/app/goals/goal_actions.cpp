/*
 * These functions change goals in the in-memory document and leave saving to the caller. Each
 * looks its goal up by id and fails before changing anything when it isn't there. Together they
 * keep primaryGoalId pointing at a goal in the list, and wherever they set it they also reset
 * storedPrimaryGoalId to null.
 */
#include "app/goals/goal_actions.hpp"

#include <algorithm>

#include "core/dates.hpp"

namespace brightfold {

Status saveGoal(DataDocument& doc, const std::optional<std::string>& id, const GoalRecord& record,
                TimeMs now) {
    // An edit keeps the goal's id, createdAt and place in the list, and doesn't touch the primary
    // choice.
    if (id) {
        auto it = std::find_if(doc.goals.begin(), doc.goals.end(),
                               [&](const Goal& g) { return g.id == *id; });
        if (it == doc.goals.end()) return fail("Goal not found");
        it->name = record.name;
        it->emoji = record.emoji;
        it->metric = record.metric;
        it->target = record.target;
        it->deadline = record.deadline;
        it->achievedAt.reset();
        return {};
    }
    Goal goal;
    goal.id = newId();
    goal.name = record.name;
    goal.emoji = record.emoji;
    goal.metric = record.metric;
    goal.target = record.target;
    goal.deadline = record.deadline;
    goal.createdAt = timestampString(now);
    // The id is copied here while goal still owns it; the push_back below moves the goal away.
    if (!doc.primaryGoalId) {
        doc.primaryGoalId = goal.id;
        doc.storedPrimaryGoalId = nullptr;
    }
    doc.goals.push_back(std::move(goal));
    return {};
}

Status deleteGoal(DataDocument& doc, const std::string& id) {
    auto it =
        std::find_if(doc.goals.begin(), doc.goals.end(), [&](const Goal& g) { return g.id == id; });
    if (it == doc.goals.end()) return fail("Goal not found");
    // The test compares element addresses, so it has to run before erase shifts the later goals
    // and invalidates the iterator.
    const bool wasPrimary = primaryGoal(doc) == &*it;
    doc.goals.erase(it);
    if (wasPrimary) {
        doc.storedPrimaryGoalId = nullptr;  // the stored choice is gone with it
        // With goals A, B and C and B primary, deleting B makes A primary. Deleting a goal that
        // isn't primary skips this block.
        if (doc.goals.empty())
            doc.primaryGoalId.reset();
        else
            doc.primaryGoalId = doc.goals.front().id;
    }
    return {};
}

Status makeGoalPrimary(DataDocument& doc, const std::string& id) {
    if (std::none_of(doc.goals.begin(), doc.goals.end(), [&](const Goal& g) { return g.id == id; }))
        return fail("Goal not found");
    doc.primaryGoalId = id;
    doc.storedPrimaryGoalId = nullptr;
    return {};
}

}  // namespace brightfold
