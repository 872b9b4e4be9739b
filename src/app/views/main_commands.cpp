// The main window's commands: view models built from the current document at
// the current time, and the actions behind every user change, each saving
// the document with its history note.
#include <optional>
#include <string>

#include "app/actions/goal_actions.hpp"
#include "app/actions/income_actions.hpp"
#include "app/actions/payment_actions.hpp"
#include "app/actions/settings_actions.hpp"
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/duties.hpp"
#include "app/modules.hpp"
#include "app/platform.hpp"
#include "app/store.hpp"
#include "app/views/chart_view.hpp"
#include "app/views/dashboard_view.hpp"
#include "app/views/editor_goal.hpp"
#include "app/views/editor_payment.hpp"
#include "app/views/editor_income.hpp"
#include "app/views/income_view.hpp"
#include "app/views/main_common.hpp"

namespace brightfold {

namespace {

// An id argument that may be absent: null and "" both mean none.
std::optional<std::string> presentId(const std::optional<std::string>& id) {
    // Folding "" into nullopt lets the handlers test one condition to tell a new item from an
    // existing one.
    return id && !id->empty() ? id : std::nullopt;
}

// Saves with the note and answers {"note": note}, or the save's error text.
Result<Json> saveAndReply(AppContext& ctx, const std::optional<std::string>& note) {
    // Handlers call this last, once their action has changed the document, so an error here is
    // about the saving and not about the user's input.
    if (Status saved = ctx.store.save(note); !saved) return fail(saved.error());
    return Json(SaveReply{note});
}

}  // namespace

// The handlers run after this function has returned. They hold ctx by reference, so it must
// outlive the table, but they copy the local editor helpers, which would otherwise dangle. A
// changing handler reads its arguments, applies an action to the document, and saves only if that
// action succeeded; each failure returns early with its text.
void registerMainWindowCommands(CommandTable& table, AppContext& ctx) {
    // ---- views -----------------------------------------------------------
    table.addSync("dashboard_view", [&ctx](const Json& args) -> Result<Json> {
        auto options = readArgs<DashboardOptions>(args);
        if (!options) return fail(options.error());
        return Json(dashboardView(ctx.store.doc(), options.value(), ctx.platform.now()));
    });

    table.addSync("chart_view", [&ctx](const Json& args) -> Result<Json> {
        auto chart = readArgs<ChartArgs>(args);
        if (!chart) return fail(chart.error());
        const ChartArgs& a = chart.value();
        // Names are checked here so that chartView is given only timeframes that findTimeframe
        // knows.
        if (!findTimeframe(a.timeframe)) return fail("Unknown timeframe " + a.timeframe);
        return Json(chartView(ctx.store.doc(), a.timeframe, a.width, a.height, ctx.platform.now()));
    });

    table.addSync("income_detail_view", [&ctx](const Json& args) -> Result<Json> {
        auto read = readArgs<IncomeDetailArgs>(args);
        if (!read) return fail(read.error());
        // The pointer comes from a lookup in the current document, so an id the page still holds
        // after a deletion ends in an error instead of a view.
        const Income* income = findIncome(ctx.store.doc(), read.value().id);
        if (!income) return fail("Income not found");
        return Json(incomeDetailView(ctx.store.doc(), *income, ctx.platform.now(), read.value().paymentRows));
    });

    // ---- income editor ---------------------------------------------------
    // The editor's arguments and the income they name (nullptr for a new one).
    const auto incomeEditor = [&ctx](const Json& args, const Income*& income) -> Result<IncomeEditorArgs> {
        auto read = readArgs<IncomeEditorArgs>(args);
        if (!read) return fail(read.error());
        IncomeEditorArgs a = std::move(read).value();
        // Applies the same defaults as incomeDraftFromJson, because this draft arrives through
        // readArgs and may hold empty text.
        if (a.draft.cadence.empty()) a.draft.cadence = "monthly";
        if (a.draft.rateMode.empty()) a.draft.rateMode = "change";
        a.id = presentId(a.id);
        // Cleared first so that a null income after success means a new one. An id that is given
        // but not found is an error, which keeps an edit of a deleted income from turning into a
        // new income.
        income = nullptr;
        if (a.id) {
            income = findIncome(ctx.store.doc(), *a.id);
            if (!income) return fail("Income not found");
        }
        return a;
    };

    table.addSync("income_editor_init", [&ctx, incomeEditor](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        // Called for the income it looks up; the draft in the arguments is not used, since the
        // starting fields come from the stored income.
        if (auto a = incomeEditor(args, income); !a) return fail(a.error());
        return Json(incomeEditorInit(ctx.store.doc(), income, ctx.platform.now()));
    });

    table.addSync("income_editor_preview", [&ctx, incomeEditor](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        auto a = incomeEditor(args, income);
        if (!a) return fail(a.error());
        // Passing the stored income along lets the preview lock Stripe-managed fields and compare
        // rates.
        return Json(incomeEditorPreview(ctx.store.doc(), income, a.value().draft));
    });

    table.addSync("income_save", [&ctx, incomeEditor](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        auto a = incomeEditor(args, income);
        if (!a) return fail(a.error());
        // One reading of the clock serves both the record and the save, so a default rate start
        // and the save cannot fall on different days around midnight.
        const TimeMs now = ctx.platform.now();
        auto record = incomeRecordFromDraft(a.value().draft, income, now);
        if (!record) return fail(record.error());
        // The id is copied out of the income before saveIncome works on the document that the
        // pointer came from.
        auto id = income ? std::optional<std::string>(income->id) : std::nullopt;
        auto note = saveIncome(ctx.store.doc(), id, record.value(), now);
        if (!note) return fail(note.error());
        // The note that saveIncome returns goes both to the store and back to the page.
        return saveAndReply(ctx, note.value());
    });

    table.addSync("income_toggle_active", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        // No lookup is made here; whatever toggleIncomeActive reports as an error goes to the
        // page, and nothing is saved in that case.
        auto note = toggleIncomeActive(ctx.store.doc(), id.value());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    table.addSync("income_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        // The note is produced by the deletion itself, so it has to be kept until the save.
        auto note = deleteIncome(ctx.store.doc(), id.value());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    // ---- goals -----------------------------------------------------------
    const auto goalEditor = [&ctx](const Json& args, const Goal*& goal) -> Result<GoalEditorArgs> {
        // The goal twin of the income helper: it fills in the default metric, looks up the goal if
        // an id is given, and sets the pointer to null for a new one.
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

    table.addSync("goal_editor_init", [goalEditor](const Json& args) -> Result<Json> {
        const Goal* goal = nullptr;
        // As with incomes, only the goal found matters here and the draft is ignored.
        if (auto a = goalEditor(args, goal); !a) return fail(a.error());
        return Json(goalEditorInit(goal));
    });

    table.addSync("goal_editor_preview", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<GoalEditorArgs>(args);
        if (!a) return fail(a.error());
        // The preview depends on the draft and the current incomes alone, so the id is not looked
        // up and a goal deleted meanwhile does not stop it.
        GoalDraft draft = a.value().draft;
        if (draft.metric.empty()) draft.metric = "mrr";
        return Json(goalEditorPreview(ctx.store.doc(), draft, ctx.platform.now()));
    });

    table.addSync("goal_save", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<GoalEditorArgs>(args);
        if (!a) return fail(a.error());
        GoalDraft draft = a.value().draft;
        // Must come before the record is built: goalRecordFromDraft refuses an empty metric.
        if (draft.metric.empty()) draft.metric = "mrr";
        auto record = goalRecordFromDraft(draft);
        if (!record) return fail(record.error());
        // The id goes through presentId so that "" reaches saveGoal as no id. It is not looked up
        // first, so an error about it can come only from saveGoal.
        if (Status s = saveGoal(ctx.store.doc(), presentId(a.value().id), record.value(), ctx.platform.now()); !s)
            return fail(s.error());
        // Goal changes save with no note, and the page gets an empty one in the reply.
        return saveAndReply(ctx, std::nullopt);
    });

    table.addSync("goal_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        // The status is checked before saving, so a failed deletion does not write the document.
        if (Status s = deleteGoal(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    table.addSync("goal_make_primary", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        // The goal actions return a plain status where the income actions return a note, hence the
        // nullopt in the save that follows.
        if (Status s = makeGoalPrimary(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    // ---- payments --------------------------------------------------------
    table.addSync("payment_editor_init", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        // Without an id the form opens for a new payment; with one, the payment has to exist.
        const std::optional<std::string> id = presentId(a.value().id);
        const Payment* payment = nullptr;
        if (id) {
            payment = findPayment(ctx.store.doc(), *id);
            if (!payment) return fail("Payment not found");
        }
        // The preset income is not checked here, because paymentEditorInit skips a preset that
        // names no income.
        return Json(paymentEditorInit(ctx.store.doc(), payment, presentId(a.value().presetIncomeId),
                                      ctx.platform.now()));
    });

    table.addSync("payment_editor_preview", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        // Needs no clock and no payment lookup: the draft and the list of incomes decide the
        // answer.
        return Json(paymentEditorPreview(ctx.store.doc(), a.value().draft));
    });

    table.addSync("payment_save", [&ctx](const Json& args) -> Result<Json> {
        auto a = readArgs<PaymentEditorArgs>(args);
        if (!a) return fail(a.error());
        // Built against the document as it is now, so a source deleted while the form was open is
        // dropped from the record and the save goes on.
        auto record = paymentRecordFromDraft(ctx.store.doc(), a.value().draft);
        if (!record) return fail(record.error());
        // Saving a payment yields a note, unlike deleting one below, which saves without.
        auto note = savePayment(ctx.store.doc(), presentId(a.value().id), record.value(), ctx.platform.now());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    table.addSync("payment_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        if (Status s = deletePayment(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    // ---- settings --------------------------------------------------------
    table.addSync("settings_save", [&ctx, &table](const Json& args) -> Result<Json> {
        // The steps run in a fixed order: read the settings, apply them to the document, adjust
        // the desktop, save, then push the hotkey.
        auto it = args.find("settings");
        if (it == args.end()) return fail("missing required argument `settings`");
        // Reading the whole record before applying it means that settings which cannot be read
        // leave the document as it was.
        auto record = settingsRecordFromJson(*it);
        if (!record) return fail(record.error());
        // Below, launch at login is requested on every save that has it on, but switched off only
        // if the desktop reports it as on; a state that cannot be read counts as off.
        applySettings(ctx.store.doc(), record.value());
        // Launch at login lives with the desktop, not in the document; a
        // failure to change it does not stop the rest of the save.
        if (record.value().launchAtLogin) {
            (void)ctx.platform.setLaunchAtLogin(true);
        } else if (ctx.platform.launchAtLoginEnabled().value_or(false)) {
            (void)ctx.platform.setLaunchAtLogin(false);
        }
        // The reply is held back so the hotkey is pushed even when saving fails, since the new
        // settings are already in the document by then.
        Result<Json> reply = saveAndReply(ctx, std::nullopt);
        pushHotkeySetting(table, ctx);
        return reply;
    });

    table.addSync("history_reset", [&ctx](const Json&) -> Result<Json> {
        // The reset changes the document in memory and lasts only through the save that follows,
        // which passes no note of its own.
        resetHistory(ctx.store.doc());
        return saveAndReply(ctx, std::nullopt);
    });
}

}  // namespace brightfold
