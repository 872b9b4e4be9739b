// The command modules the host wires in at start-up. Each one registers its
// commands on the shared table and keeps the context for later calls.
#pragma once

namespace brightfold {

class CommandTable;
struct AppContext;

// Popover panel: its view model and quick actions (src/app/views/popover*).
void registerPopoverCommands(CommandTable& table, AppContext& ctx);
// Main window: dashboard, lists, chart, editors and their actions.
void registerMainWindowCommands(CommandTable& table, AppContext& ctx);
// MRR movements: the card under the chart.
void registerMovementsCommands(CommandTable& table, AppContext& ctx);
// Settings view: its view model, launch at login and the data export.
void registerSettingsCommands(CommandTable& table, AppContext& ctx);
// Stripe: key commands, the request relay and the connect/disconnect flow.
void registerStripeCommands(CommandTable& table, AppContext& ctx);
// Share card: the dialog's view, the preview, copy and save (src/app/share).
void registerShareCommands(CommandTable& table, AppContext& ctx);
// Updates: the update state, its check and install (src/app/update).
void registerUpdateCommands(CommandTable& table, AppContext& ctx);
// CSV import: open, preview and import a bank or processor export (src/app/import).
void registerImportCommands(CommandTable& table, AppContext& ctx);

}  // namespace brightfold
