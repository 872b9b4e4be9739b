// The share dialog's options: which figure, which palette and which parts the
// card shows. They start at these defaults each time the dialog opens and are
// never stored.
#pragma once

#include <string>

#include "app/contract.hpp"
#include "core/result.hpp"

namespace brightfold {

struct ShareOptions {
    std::string metric = "mrr";   // ts: 'mrr' | 'arr'
    std::string theme = "light";  // ts: 'light' | 'dark'
    bool showGoal = true;
    bool showChart = true;
    bool hideAmounts = false;
};
BF_CONTRACT(ShareOptions, metric, theme, showGoal, showChart, hideAmounts)

// The arguments of the share commands.
struct ShareArgs {
    ShareOptions options;
};
BF_CONTRACT(ShareArgs, options)

// The options of a command's arguments ({"options": {...}}; missing keys keep
// their defaults), or the argument error for a value of the wrong type or
// outside its set.
Result<ShareOptions> shareOptionsArg(const Json& args);

}  // namespace brightfold
