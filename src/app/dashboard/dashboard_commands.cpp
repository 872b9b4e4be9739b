// The dashboard's commands: its view model and the MRR chart, built from the
// current document at the current time.
#include <optional>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/dashboard/chart_view.hpp"
#include "app/dashboard/dashboard_view.hpp"
#include "app/modules.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

// Both handlers hold ctx by reference, so it must outlive the table's entries. They read the
// document and the clock on each call, so a view reflects the data at that moment.
void registerDashboardCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<DashboardOptions, DashboardView>(
        "dashboard_view", [&ctx](const Json& args) -> Result<DashboardView> {
            auto options = readArgs<DashboardOptions>(args);
            // Arguments that can't be read end the command here with the reader's own error,
            // before any view is built.
            if (!options) return fail(options.error());
            return dashboardView(ctx.store.doc(), options.value(), ctx.platform.now());
        });

    table.addSyncRaw<ChartArgs, ChartView>(
        "chart_view", [&ctx](const Json& args) -> Result<ChartView> {
            auto chart = readArgs<ChartArgs>(args);
            if (!chart) return fail(chart.error());
            const ChartArgs& a = chart.value();
            // The timeframe is checked first, so an unknown one comes back as an error naming it
            // and never reaches chartView.
            if (!findTimeframe(a.timeframe)) return fail("Unknown timeframe " + a.timeframe);
            return chartView(ctx.store.doc(), a.timeframe, a.width, a.height, ctx.platform.now());
        });
}

}  // namespace brightfold
