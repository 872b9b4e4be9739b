// The settings view's commands: its view model for the working copies, the
// launch-at-login answer, the data export, saving and the history reset. The
// Stripe actions are the Stripe module's.
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/duties.hpp"
#include "app/kit/command_args.hpp"
#include "app/kit/command_replies.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/settings/export_actions.hpp"
#include "app/settings/settings_actions.hpp"
#include "app/settings/settings_view.hpp"
#include "app/store/files.hpp"
#include "app/store/store.hpp"
#include "app/stripe/connect_view.hpp"

namespace brightfold {

void registerSettingsCommands(CommandTable& table, AppContext& ctx) {
    // The working copies as the view opens.
    table.addSyncRaw<NoArgs, SettingsRecord>(
        "settings_open", [&ctx](const Json&) -> Result<SettingsRecord> {
            return settingsWorkingCopies(ctx.store.doc().settings);
        });

    table.addSyncRaw<SettingsViewArgs, SettingsView>(
        "settings_view", [&ctx](const Json& args) -> Result<SettingsView> {
            auto it = args.find("working");
            if (it == args.end()) return fail("missing required argument `working`");
            auto working = settingsRecordFromJson(*it);
            if (!working) return fail(working.error());
            return settingsView(ctx.store.doc(), working.value(), ctx.platform.now());
        });

    // Whether the desktop starts Brightfold at login; a failed query reads off.
    table.addSyncRaw<NoArgs, LaunchAtLoginState>(
        "launch_at_login_state", [&ctx](const Json&) -> Result<LaunchAtLoginState> {
            return LaunchAtLoginState{ctx.platform.launchAtLoginEnabled().value_or(false)};
        });

    table.addSyncRaw<ExportArgs, ExportOutcome>(
        "export_data", [&ctx](const Json& args) -> Result<ExportOutcome> {
            auto request = readArgs<ExportArgs>(args);
            if (!request) return fail(request.error());
            const ExportKind* kind = findExportKind(request.value().kind);
            if (!kind) return fail("Unknown export " + request.value().kind);
            return exportData(ctx.platform, posixFileSystem(), *kind, ctx.store.doc(),
                              ctx.platform.now());
        });

    table.addSyncRaw<NoArgs, StripeConnectView>(
        "stripe_connect_view",
        [](const Json&) -> Result<StripeConnectView> { return stripeConnectView(); });

    table.addSyncRaw<SettingsSaveArgs, SaveReply>(
        "settings_save", [&ctx, &table](const Json& args) -> Result<SaveReply> {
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
            Result<SaveReply> reply = saveAndReply(ctx, std::nullopt);
            pushHotkeySetting(table, ctx);
            return reply;
        });

    table.addSyncRaw<NoArgs, SaveReply>("history_reset", [&ctx](const Json&) -> Result<SaveReply> {
        resetHistory(ctx.store.doc());
        return saveAndReply(ctx, std::nullopt);
    });
}

}  // namespace brightfold
