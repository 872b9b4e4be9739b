// The MRR movements card's command: movements_view {timeframe}.
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/dashboard/chart_view.hpp"
#include "app/modules.hpp"
#include "app/movements/movements_view.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"

namespace brightfold {

// The handler holds ctx by reference, so the context must outlive the table. Document and clock
// are read on each call, so every reply reflects the current state.
void registerMovementsCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<MovementsArgs, MovementsView>(
        "movements_view", [&ctx](const Json& args) -> Result<MovementsView> {
            auto read = readArgs<MovementsArgs>(args);
            if (!read) return fail(read.error());
            const MovementsArgs& parsed = read.value();
            // Rejected here because the view itself would treat an unknown key like all time.
            if (!findTimeframe(parsed.timeframe))
                return fail("Unknown timeframe " + parsed.timeframe);
            return movementsView(ctx.store.doc(), parsed.timeframe, ctx.platform.now());
        });
}

}  // namespace brightfold
