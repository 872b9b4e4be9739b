// The popover panel's view model: a pure function of the document and the
// current time, with every figure and text already formatted for the page.
//
// Shape (optional parts are null, never missing):
//   {
//     "currency": "USD",
//     "mrr":   {"value": number, "text": "$4,300"},
//     "arr":   {"value": number, "text": "$51,600"},
//     "monthChange": {"value": number, "text": "▲ +$120", "tone": "up"|"down"|"flat"},
//     "goal": null | {
//        "target": "$10,000 MRR", "progress": 0..1, "percent": "43%",
//        "reached": bool, "remaining": "$5,700" | null, "note": text | null },
//     "paydays": [{"label": "Mar 5:", "name": "Acme", "amount": "$500"}],
//     "incomes": [{"id", "badge", "name", "ends": "ends Jun 30" | null,
//                  "mrr": "$500"}]
//   }
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/json.hpp"

namespace brightfold {

Json popoverView(const DataDocument& doc, TimeMs now);

// The note beside the remaining amount of a goal not yet reached: "Target
// date passed", "On pace for Mar 2027", "Needs +$124/mo", or none.
std::optional<std::string> popoverGoalNote(const Goal& goal, const std::vector<Income>& incomes,
                                           double mrr, std::string_view currency, TimeMs now);

// The active incomes by current MRR, highest first; equal values keep the
// order of the document.
std::vector<const Income*> popoverIncomes(const std::vector<Income>& incomes, TimeMs now);

}  // namespace brightfold
