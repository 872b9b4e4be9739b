// The command modules the host wires in at start-up, one per feature folder
// (src/app/<feature>/<feature>_commands.cpp). Each one registers its commands
// on the shared table and keeps the context for later calls.
#pragma once

namespace brightfold {

class CommandTable;
struct AppContext;

// Popover panel: its view model and quick actions.
void registerPopoverCommands(CommandTable& table, AppContext& ctx);
// Main window: the dashboard and its chart; then each record kind's detail
// view, editor and list actions.
void registerDashboardCommands(CommandTable& table, AppContext& ctx);
void registerIncomeCommands(CommandTable& table, AppContext& ctx);
void registerPaymentCommands(CommandTable& table, AppContext& ctx);
void registerGoalCommands(CommandTable& table, AppContext& ctx);
// MRR movements: the card under the chart.
void registerMovementsCommands(CommandTable& table, AppContext& ctx);
// Settings view: its view model, saving, launch at login, the data export and
// the history reset.
void registerSettingsCommands(CommandTable& table, AppContext& ctx);
// Stripe: key commands, the request relay and the connect/disconnect flow.
void registerStripeCommands(CommandTable& table, AppContext& ctx);
// Share card: the dialog's view, the preview, copy and save.
void registerShareCommands(CommandTable& table, AppContext& ctx);
// Updates: the update state, its check and install.
void registerUpdateCommands(CommandTable& table, AppContext& ctx);
// CSV import: open, preview and import a bank or processor export.
void registerImportCommands(CommandTable& table, AppContext& ctx);

}  // namespace brightfold
