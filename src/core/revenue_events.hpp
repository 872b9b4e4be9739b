// Internal to the revenue engine: the MRR change events of a list of incomes,
// shared by the timeline and the yearly totals.
#pragma once

#include <optional>
#include <vector>

#include "core/date_reader.hpp"
#include "core/document.hpp"

namespace brightfold::detail {

struct MrrEvent {
    TimeMs t = 0;
    double change = 0;
};

// incomeStart with the dates read by `dates`.
std::optional<TimeMs> incomeStart(const Income& income, const DateReader& dates);

// +mrr at the start and -mrr at the (finite) end of every rate period of every
// active income, stably sorted by time (ties keep collection order).
std::vector<MrrEvent> mrrEvents(const std::vector<Income>& incomes);

// Orders events by time (-0 as +0, NaN apart from numbers); equal times keep
// their order.
void sortByTime(std::vector<MrrEvent>& events);

}  // namespace brightfold::detail
