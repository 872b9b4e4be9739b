/*
 * Pages long lists for the views: listRowLimit bounds a page's request, and showMore builds the
 * row that asks for the next, larger prefix of the list.
 */
#include "app/kit/show_more.hpp"

#include <algorithm>

namespace brightfold {

namespace {

// A count with thousands separators: "19,950".
std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right so positions still to come stay valid: 1234567 becomes 1234,567, then
    // 1,234,567.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

}  // namespace

std::size_t listRowLimit(int requested) {
    return static_cast<std::size_t>(std::clamp(requested, 1, kListMaxRows));
}

std::optional<ShowMoreRow> showMore(std::size_t shown, std::size_t total, const char* one,
                                    const char* many) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (shown >= total) return std::nullopt;
    const std::size_t hidden = total - shown;
    const std::size_t page = std::min<std::size_t>(hidden, kListPageRows);
    ShowMoreRow more;
    more.label = "Show " + countText(page) + " more";
    more.hidden = countText(hidden) + " more " + (hidden == 1 ? one : many);
    more.shown = static_cast<int>(shown);
    more.next = static_cast<int>(std::min<std::size_t>(shown + kListPageRows, kListMaxRows));
    return more;
}

}  // namespace brightfold
