#include "app/stripe/stripe_error.hpp"

#include <charconv>

namespace brightfold {

StripeError StripeError::fromText(const std::string& text) {
    const auto bar = text.find('|');
    if (bar == std::string::npos || bar == 0) return {0, text};
    StripeError e{0, text.substr(bar + 1)};
    int status = 0;
    const char* first = text.data();
    const char* last = text.data() + bar;
    // Leading and trailing blanks are tolerated, as a numeric conversion would.
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    auto [end, ec] = std::from_chars(first, last, status);
    if (ec == std::errc() && end == last) e.status = status;
    return e;
}

}  // namespace brightfold
