// The settings view's commands: its view model for the working copies, the
// launch-at-login answer and the data export. Saving and the history reset
// are main-window actions (main_commands.cpp); the Stripe actions are the
// Stripe module's.
#include "app/actions/export_actions.hpp"
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/files.hpp"
#include "app/modules.hpp"
#include "app/platform.hpp"
#include "app/store.hpp"
#include "app/stripe/connect_view.hpp"
#include "app/views/settings_view.hpp"

namespace brightfold {

void registerSettingsCommands(CommandTable& table, AppContext& ctx) {
    // The working copies as the view opens.
    table.addSync("settings_open", [&ctx](const Json&) -> Result<Json> {
        return Json(settingsWorkingCopies(ctx.store.doc().settings));
    });

    table.addSync("settings_view", [&ctx](const Json& args) -> Result<Json> {
        auto it = args.find("working");
        if (it == args.end()) return fail("missing required argument `working`");
        auto working = settingsRecordFromJson(*it);
        if (!working) return fail(working.error());
        return Json(settingsView(ctx.store.doc(), working.value(), ctx.platform.now()));
    });

    // Whether the desktop starts Brightfold at login; a failed query reads off.
    table.addSync("launch_at_login_state", [&ctx](const Json&) -> Result<Json> {
        return Json(LaunchAtLoginState{ctx.platform.launchAtLoginEnabled().value_or(false)});
    });

    table.addSync("export_data", [&ctx](const Json& args) -> Result<Json> {
        auto request = readArgs<ExportArgs>(args);
        if (!request) return fail(request.error());
        const ExportKind* kind = findExportKind(request.value().kind);
        if (!kind) return fail("Unknown export " + request.value().kind);
        return Json(exportData(ctx.platform, posixFileSystem(), *kind, ctx.store.doc(), ctx.platform.now()));
    });

    table.addSync("stripe_connect_view", [](const Json&) -> Result<Json> { return Json(stripeConnectView()); });
}

}  // namespace brightfold
