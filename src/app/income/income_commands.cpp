// The income commands: the detail view, the editor (open, preview, save) and
// the list's actions, each saving the document with its history note.
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/income/income_actions.hpp"
#include "app/income/income_detail.hpp"
#include "app/income/income_editor.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/command_replies.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

// Each handler follows the same path: read the arguments, find the income, call the function that
// does the work, and hand back the first error as the reply. The lambdas hold ctx by reference, so
// it must outlive the table. In the saving commands an error returns before saveAndReply, so a
// refused change never reaches the store's save.
void registerIncomeCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<IncomeDetailArgs, IncomeDetailView>(
        "income_detail_view", [&ctx](const Json& args) -> Result<IncomeDetailView> {
            auto read = readArgs<IncomeDetailArgs>(args);
            if (!read) return fail(read.error());
            const Income* income = findIncome(ctx.store.doc(), read.value().id);
            if (!income) return fail("Income not found");
            return incomeDetailView(ctx.store.doc(), *income, ctx.platform.now(),
                                    read.value().paymentRows);
        });

    // The editor's arguments and the income they name (nullptr for a new one).
    const auto incomeEditor = [&ctx](const Json& args,
                                     const Income*& income) -> Result<IncomeEditorArgs> {
        auto read = readArgs<IncomeEditorArgs>(args);
        if (!read) return fail(read.error());
        // An empty cadence or rate mode takes the same default as a fresh IncomeDraft. Left empty,
        // the record step would refuse them as unknown. The cadence default is "monthly" for an
        // edit too, not the income's own cadence.
        IncomeEditorArgs a = std::move(read).value();
        if (a.draft.cadence.empty()) a.draft.cadence = "monthly";
        if (a.draft.rateMode.empty()) a.draft.rateMode = "change";
        a.id = presentId(a.id);
        // A null income tells the callers that this is a new one, so it is set only when no id was
        // sent. An id that matches nothing is an error; otherwise saving a deleted income would
        // add it again.
        income = nullptr;
        if (a.id) {
            income = findIncome(ctx.store.doc(), *a.id);
            if (!income) return fail("Income not found");
        }
        return a;
    };

    // incomeEditor is captured by value because the local lambda is gone once registration
    // returns, long before a command runs.
    table.addSyncRaw<IncomeEditorArgs, IncomeEditorInit>(
        "income_editor_init", [&ctx, incomeEditor](const Json& args) -> Result<IncomeEditorInit> {
            const Income* income = nullptr;
            // Only the income is used here; the draft that was sent is dropped, since the init
            // builds its own.
            if (auto a = incomeEditor(args, income); !a) return fail(a.error());
            return incomeEditorInit(ctx.store.doc(), income, ctx.platform.now());
        });

    table.addSyncRaw<IncomeEditorArgs, IncomeEditorPreview>(
        "income_editor_preview",
        [&ctx, incomeEditor](const Json& args) -> Result<IncomeEditorPreview> {
            const Income* income = nullptr;
            auto a = incomeEditor(args, income);
            if (!a) return fail(a.error());
            return incomeEditorPreview(ctx.store.doc(), income, a.value().draft);
        });

    table.addSyncRaw<IncomeEditorArgs, SaveReply>(
        "income_save", [&ctx, incomeEditor](const Json& args) -> Result<SaveReply> {
            const Income* income = nullptr;
            auto a = incomeEditor(args, income);
            if (!a) return fail(a.error());
            // One clock reading serves both the record and the save, so a rate change without a
            // date cannot fall on a different day from the save.
            const TimeMs now = ctx.platform.now();
            auto record = incomeRecordFromDraft(a.value().draft, income, now);
            if (!record) return fail(record.error());
            // Having an id is what separates an edit from an add: no id is passed for a new
            // income.
            auto id = income ? std::optional<std::string>(income->id) : std::nullopt;
            auto note = saveIncome(ctx.store.doc(), id, record.value(), now);
            if (!note) return fail(note.error());
            return saveAndReply(ctx, note.value());
        });

    table.addSyncRaw<IdArgs, SaveReply>(
        "income_toggle_active", [&ctx](const Json& args) -> Result<SaveReply> {
            // The id is read straight from the JSON; IdArgs only declares the shape of the
            // arguments.
            auto id = stringArg(args, "id");
            if (!id) return fail(id.error());
            auto note = toggleIncomeActive(ctx.store.doc(), id.value());
            if (!note) return fail(note.error());
            return saveAndReply(ctx, note.value());
        });

    table.addSyncRaw<IdArgs, SaveReply>("income_delete",
                                        [&ctx](const Json& args) -> Result<SaveReply> {
                                            auto id = stringArg(args, "id");
                                            if (!id) return fail(id.error());
                                            auto note = deleteIncome(ctx.store.doc(), id.value());
                                            if (!note) return fail(note.error());
                                            return saveAndReply(ctx, note.value());
                                        });
}

}  // namespace brightfold
