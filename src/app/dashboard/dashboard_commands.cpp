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

void registerDashboardCommands(CommandTable& table, AppContext& ctx) {
    table.addSync("dashboard_view", [&ctx](const Json& args) -> Result<Json> {
        auto options = readArgs<DashboardOptions>(args);
        if (!options) return fail(options.error());
        return Json(dashboardView(ctx.store.doc(), options.value(), ctx.platform.now()));
    });

    table.addSync("chart_view", [&ctx](const Json& args) -> Result<Json> {
        auto chart = readArgs<ChartArgs>(args);
        if (!chart) return fail(chart.error());
        const ChartArgs& a = chart.value();
        if (!findTimeframe(a.timeframe)) return fail("Unknown timeframe " + a.timeframe);
        return Json(chartView(ctx.store.doc(), a.timeframe, a.width, a.height, ctx.platform.now()));
    });
}

}  // namespace brightfold
