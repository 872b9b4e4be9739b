// The goal commands: the editor (open, preview, save) and the cards' actions.
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/goals/goal_actions.hpp"
#include "app/goals/goal_editor.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/command_replies.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

// The handlers hold ctx by reference, so it must outlive the table. The three changing commands
// share one order: read the arguments, change the document, then saveAndReply; a failure in the
// first two steps returns before saving.
void registerGoalCommands(CommandTable& table, AppContext& ctx) {
    // Reads the editor arguments and reports the matching goal through the out parameter: null for
    // a new goal, an error for an unknown id. The pointer comes from a lookup in the document, so
    // use it before the goals change.
    const auto goalEditor = [&ctx](const Json& args, const Goal*& goal) -> Result<GoalEditorArgs> {
        auto read = readArgs<GoalEditorArgs>(args);
        if (!read) return fail(read.error());
        GoalEditorArgs a = std::move(read).value();
        if (a.draft.metric.empty()) a.draft.metric = "mrr";
        a.id = presentId(a.id);
        goal = nullptr;
        if (a.id) {
            goal = findGoal(ctx.store.doc(), *a.id);
            if (!goal) return fail("Goal not found");
        }
        return a;
    };

    // goalEditor is captured by copy because the handler runs after this function has returned.
    // The draft in the arguments isn't used for the opening fields; they come from the stored goal
    // or the defaults.
    table.addSyncRaw<GoalEditorArgs, GoalEditorInit>(
        "goal_editor_init", [goalEditor](const Json& args) -> Result<GoalEditorInit> {
            const Goal* goal = nullptr;
            if (auto a = goalEditor(args, goal); !a) return fail(a.error());
            return goalEditorInit(goal);
        });

    // The id is not looked up, so the preview depends on the draft, the document's figures and the
    // current time.
    table.addSyncRaw<GoalEditorArgs, GoalEditorPreview>(
        "goal_editor_preview", [&ctx](const Json& args) -> Result<GoalEditorPreview> {
            auto a = readArgs<GoalEditorArgs>(args);
            if (!a) return fail(a.error());
            GoalDraft draft = a.value().draft;
            if (draft.metric.empty()) draft.metric = "mrr";
            return goalEditorPreview(ctx.store.doc(), draft, ctx.platform.now());
        });

    table.addSyncRaw<GoalEditorArgs, SaveReply>(
        "goal_save", [&ctx](const Json& args) -> Result<SaveReply> {
            auto a = readArgs<GoalEditorArgs>(args);
            if (!a) return fail(a.error());
            GoalDraft draft = a.value().draft;
            if (draft.metric.empty()) draft.metric = "mrr";
            // The draft becomes a checked record before saveGoal sees it, so an invalid name,
            // target or date leaves the document as it was.
            auto record = goalRecordFromDraft(draft);
            if (!record) return fail(record.error());
            if (Status s = saveGoal(ctx.store.doc(), presentId(a.value().id), record.value(),
                                    ctx.platform.now());
                !s)
                return fail(s.error());
            // The nullopt means that no history note goes with the save.
            return saveAndReply(ctx, std::nullopt);
        });

    table.addSyncRaw<IdArgs, SaveReply>(
        "goal_delete", [&ctx](const Json& args) -> Result<SaveReply> {
            auto id = stringArg(args, "id");
            if (!id) return fail(id.error());
            // deleteGoal also chooses the next primary goal, so the one save below stores both
            // changes.
            if (Status s = deleteGoal(ctx.store.doc(), id.value()); !s) return fail(s.error());
            return saveAndReply(ctx, std::nullopt);
        });

    table.addSyncRaw<IdArgs, SaveReply>(
        "goal_make_primary", [&ctx](const Json& args) -> Result<SaveReply> {
            auto id = stringArg(args, "id");
            if (!id) return fail(id.error());
            if (Status s = makeGoalPrimary(ctx.store.doc(), id.value()); !s) return fail(s.error());
            return saveAndReply(ctx, std::nullopt);
        });
}

}  // namespace brightfold
