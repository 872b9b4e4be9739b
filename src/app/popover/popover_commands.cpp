// The popover panel's commands: its view model, window fitting, and the
// money-frame formatter of the shared AnimatedMoney component. The quick
// actions (request_add_income, request_add_payment, request_share,
// open_main_window, hide_popover, quit_app) are host commands.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/commands.hpp"
#include "app/context.hpp"
#include "app/modules.hpp"
#include "app/popover/popover_view.hpp"
#include "app/ports/platform.hpp"
#include "app/store/store.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

constexpr double kPopoverWidth = 336;
constexpr double kPopoverMaxHeight = 620;
// One animation glide asks for a few dozen frames; anything far larger is not
// a page of ours.
constexpr std::size_t kMaxMoneyFrames = 512;

Result<std::vector<std::string>> formatMoneyList(const Json& args) {
    auto currency = stringArg(args, "currency");
    if (!currency) return fail(currency.error());
    if (!args.contains("amounts") || !args.at("amounts").is_array())
        return fail("invalid argument `amounts`: expected a list of numbers");
    if (args.at("amounts").size() > kMaxMoneyFrames)
        return fail("invalid argument `amounts`: at most " + std::to_string(kMaxMoneyFrames) +
                    " amounts");
    auto request = readArgs<MoneyListArgs>(args);
    if (!request) return fail(request.error());
    std::vector<std::string> texts;
    texts.reserve(request.value().amounts.size());
    for (double amount : request.value().amounts)
        texts.push_back(formatMoney(amount, request.value().currency));
    return texts;
}

}  // namespace

void registerPopoverCommands(CommandTable& table, AppContext& ctx) {
    table.addSyncRaw<NoArgs, PopoverView>(
        "popover_view", [&ctx](const Json&) -> Result<PopoverView> {
            return popoverView(ctx.store.doc(), ctx.platform.now());
        });

    table.addSyncRaw<MoneyListArgs, std::vector<std::string>>("format_money_list", formatMoneyList);

    // The panel's height in CSS pixels; the window becomes 336 points wide and
    // as tall as the panel, at most 620.
    table.addSyncRaw<FitPopoverArgs, std::nullptr_t>(
        "fit_popover", [&ctx](const Json& args) -> Result<std::nullptr_t> {
            auto height = numberArg(args, "height");
            if (!height) return fail(height.error());
            auto fit = readArgs<FitPopoverArgs>(args);
            if (!fit) return fail(fit.error());
            double h = fit.value().height;
            if (!(h >= 1)) h = 1;
            h = std::min(std::ceil(h), kPopoverMaxHeight);
            ctx.platform.resize(WindowId::popover, kPopoverWidth, h);
            return nullptr;
        });
}

}  // namespace brightfold
