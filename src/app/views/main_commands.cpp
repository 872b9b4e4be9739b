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

// An optional text argument: absent or null gives nullopt; an empty text too.
Result<std::optional<std::string>> optionalStringArg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return fail(std::string("invalid argument `") + key + "`: expected a string or null");
    std::string value = it->get<std::string>();
    if (value.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(value));
}

double optionalNumberArg(const Json& args, const char* key, double fallback) {
    auto it = args.find(key);
    return it != args.end() && it->is_number() ? it->get<double>() : fallback;
}

const Json& draftArg(const Json& args) {
    static const Json empty = Json::object();
    auto it = args.find("draft");
    return it != args.end() && it->is_object() ? *it : empty;
}

// Saves with the note and answers {"note": note}, or the save's error text.
Result<Json> saveAndReply(AppContext& ctx, const std::optional<std::string>& note) {
    if (Status saved = ctx.store.save(note); !saved) return fail(saved.error());
    return Json{{"note", note ? Json(*note) : Json(nullptr)}};
}

}  // namespace

void registerMainWindowCommands(CommandTable& table, AppContext& ctx) {
    // ---- views -----------------------------------------------------------
    table.addSync("dashboard_view", [&ctx](const Json& args) -> Result<Json> {
        DashboardOptions options;
        try {
            options = args.get<DashboardOptions>();
        } catch (const Json::exception&) {
            return fail("invalid args for command dashboard_view: expected {\"summerOnly\": bool, \"allYears\": bool, "
                        "\"incomeRows\": number, \"paymentRows\": number}");
        }
        return dashboardView(ctx.store.doc(), options, ctx.platform.now());
    });

    table.addSync("chart_view", [&ctx](const Json& args) -> Result<Json> {
        std::string timeframe = "3m";
        if (auto it = args.find("timeframe"); it != args.end() && it->is_string()) timeframe = it->get<std::string>();
        if (!findTimeframe(timeframe)) return fail("Unknown timeframe " + timeframe);
        return chartView(ctx.store.doc(), timeframe, optionalNumberArg(args, "width", 0),
                         optionalNumberArg(args, "height", 240), ctx.platform.now());
    });

    table.addSync("income_detail_view", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        const Income* income = findIncome(ctx.store.doc(), id.value());
        if (!income) return fail("Income not found");
        return incomeDetailView(ctx.store.doc(), *income, ctx.platform.now());
    });

    // ---- income editor ---------------------------------------------------
    const auto editedIncome = [&ctx](const Json& args, const Income*& out) -> Status {
        auto id = optionalStringArg(args, "id");
        if (!id) return fail(id.error());
        out = nullptr;
        if (id.value()) {
            out = findIncome(ctx.store.doc(), *id.value());
            if (!out) return fail("Income not found");
        }
        return {};
    };

    table.addSync("income_editor_init", [&ctx, editedIncome](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        if (Status s = editedIncome(args, income); !s) return fail(s.error());
        return incomeEditorInit(ctx.store.doc(), income, ctx.platform.now());
    });

    table.addSync("income_editor_preview", [&ctx, editedIncome](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        if (Status s = editedIncome(args, income); !s) return fail(s.error());
        return incomeEditorPreview(ctx.store.doc(), income, incomeDraftFromJson(draftArg(args)));
    });

    table.addSync("income_save", [&ctx, editedIncome](const Json& args) -> Result<Json> {
        const Income* income = nullptr;
        if (Status s = editedIncome(args, income); !s) return fail(s.error());
        const TimeMs now = ctx.platform.now();
        auto record = incomeRecordFromDraft(incomeDraftFromJson(draftArg(args)), income, now);
        if (!record) return fail(record.error());
        auto id = income ? std::optional<std::string>(income->id) : std::nullopt;
        auto note = saveIncome(ctx.store.doc(), id, record.value(), now);
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    table.addSync("income_toggle_active", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        auto note = toggleIncomeActive(ctx.store.doc(), id.value());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    table.addSync("income_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        auto note = deleteIncome(ctx.store.doc(), id.value());
        if (!note) return fail(note.error());
        return saveAndReply(ctx, note.value());
    });

    // ---- goals -----------------------------------------------------------
    table.addSync("goal_editor_init", [&ctx](const Json& args) -> Result<Json> {
        auto id = optionalStringArg(args, "id");
        if (!id) return fail(id.error());
        const Goal* goal = nullptr;
        if (id.value()) {
            goal = findGoal(ctx.store.doc(), *id.value());
            if (!goal) return fail("Goal not found");
        }
        return goalEditorInit(goal);
    });

    table.addSync("goal_editor_preview", [&ctx](const Json& args) -> Result<Json> {
        return goalEditorPreview(ctx.store.doc(), goalDraftFromJson(draftArg(args)), ctx.platform.now());
    });

    table.addSync("goal_save", [&ctx](const Json& args) -> Result<Json> {
        auto id = optionalStringArg(args, "id");
        if (!id) return fail(id.error());
        auto record = goalRecordFromDraft(goalDraftFromJson(draftArg(args)));
        if (!record) return fail(record.error());
        if (Status s = saveGoal(ctx.store.doc(), id.value(), record.value(), ctx.platform.now()); !s)
            return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    table.addSync("goal_delete", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        if (Status s = deleteGoal(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    table.addSync("goal_make_primary", [&ctx](const Json& args) -> Result<Json> {
        auto id = stringArg(args, "id");
        if (!id) return fail(id.error());
        if (Status s = makeGoalPrimary(ctx.store.doc(), id.value()); !s) return fail(s.error());
        return saveAndReply(ctx, std::nullopt);
    });

    // ---- payments --------------------------------------------------------
    table.addSync("payment_editor_init", [&ctx](const Json& args) -> Result<Json> {
        auto id = optionalStringArg(args, "id");
        if (!id) return fail(id.error());
        auto preset = optionalStringArg(args, "presetIncomeId");
        if (!preset) return fail(preset.error());
        const Payment* payment = nullptr;
        if (id.value()) {
            payment = findPayment(ctx.store.doc(), *id.value());
            if (!payment) return fail("Payment not found");
        }
        return paymentEditorInit(ctx.store.doc(), payment, preset.value(), ctx.platform.now());
    });

    table.addSync("payment_editor_preview", [&ctx](const Json& args) -> Result<Json> {
        return paymentEditorPreview(ctx.store.doc(), paymentDraftFromJson(draftArg(args)));
    });

    table.addSync("payment_save", [&ctx](const Json& args) -> Result<Json> {
        auto id = optionalStringArg(args, "id");
        if (!id) return fail(id.error());
        auto record = paymentRecordFromDraft(ctx.store.doc(), paymentDraftFromJson(draftArg(args)));
        if (!record) return fail(record.error());
        auto note = savePayment(ctx.store.doc(), id.value(), record.value(), ctx.platform.now());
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
        auto it = args.find("settings");
        if (it == args.end()) return fail("missing required argument `settings`");
        auto record = settingsRecordFromJson(*it);
        if (!record) return fail(record.error());
        applySettings(ctx.store.doc(), record.value());
        // Launch at login lives with the desktop, not in the document; a
        // failure to change it does not stop the rest of the save.
        if (record.value().launchAtLogin) {
            (void)ctx.platform.setLaunchAtLogin(true);
        } else if (ctx.platform.launchAtLoginEnabled().value_or(false)) {
            (void)ctx.platform.setLaunchAtLogin(false);
        }
        Result<Json> reply = saveAndReply(ctx, std::nullopt);
        pushHotkeySetting(table, ctx);
        return reply;
    });

    table.addSync("history_reset", [&ctx](const Json&) -> Result<Json> {
        resetHistory(ctx.store.doc());
        return saveAndReply(ctx, std::nullopt);
    });
}

}  // namespace brightfold
