// Lists that grow without bound are sent a page at a time: the first rows,
// then a "Show more" row that asks for the next page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/contract.hpp"

namespace brightfold {

// The rows of a long list sent at first, and the most a page may ask for.
inline constexpr int kListPageRows = 50;
inline constexpr int kListMaxRows = 100000;

// The last row of a list cut short: the page asks for `next` rows on a click.
struct ShowMoreRow {
    std::string label;   // "Show 50 more"
    std::string hidden;  // "1,950 more payments"
    int shown = 0;
    int next = 0;
};
BF_CONTRACT(ShowMoreRow, label, hidden, shown, next)

// The number of rows to send for a page's request, within 1 and kListMaxRows.
std::size_t listRowLimit(int requested);

// The "Show more" row under a list of `total` rows of which `shown` are sent,
// or none when all of them are; `one`/`many` name the rows ("payment").
std::optional<ShowMoreRow> showMore(std::size_t shown, std::size_t total, const char* one,
                                    const char* many);

}  // namespace brightfold
