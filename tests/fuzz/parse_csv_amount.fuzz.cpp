// Any bytes as an amount field: the reader gives a number or NaN and never
// fails.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/csv.hpp"
#include "core/format.hpp"

using namespace brightfold;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double amount = parseCsvAmount(text);
    // Whatever was read can be shown.
    if (formatMoney(amount).empty() || formatMoneyCompact(amount, "EUR").empty()) __builtin_trap();
    if (numberText(amount).empty()) __builtin_trap();
    // Only digits make a number; without one the result is NaN.
    bool hasDigit = false;
    for (char c : text) hasDigit = hasDigit || (c >= '0' && c <= '9');
    if (!hasDigit && !std::isnan(amount)) __builtin_trap();
    return 0;
}
