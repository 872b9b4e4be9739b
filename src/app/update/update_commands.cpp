// The update commands: the view of the update state, a check and an
// install. Check and install return the view at once; the outcome arrives
// later with brightfold://update-changed.
#include <memory>

#include "app/app_info.hpp"
#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/modules.hpp"
#include "app/update/update_state.hpp"
#include "app/update/update_view.hpp"

namespace brightfold {

void registerUpdateCommands(CommandTable& table, AppContext& ctx) {
    std::shared_ptr<UpdateState> state = UpdateState::create(ctx.platform, ctx.updater);
    auto view = [state] {
        return updateView(state->status(), state->version(), kAppVersion, state->lastError());
    };
    table.addSyncRaw<NoArgs, UpdateView>(
        "update_view", [view](const Json&) -> Result<UpdateView> { return view(); });
    table.addSyncRaw<NoArgs, UpdateView>("update_check",
                                         [state, view](const Json&) -> Result<UpdateView> {
                                             state->check();
                                             return view();
                                         });
    table.addSyncRaw<NoArgs, UpdateView>("update_install",
                                         [state, view](const Json&) -> Result<UpdateView> {
                                             state->install();
                                             return view();
                                         });
}

}  // namespace brightfold
