// MRR movements: every change of total MRR split into dated steps, each
// attributed to one income, and their sums per local calendar month.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/document.hpp"

namespace brightfold {

enum class MovementKind { New, Expansion, Contraction, Churn, Reactivation };
inline constexpr std::size_t kMovementKinds = 5;

// One step of one income's MRR. `change` is signed: positive for new,
// expansion and reactivation, negative for contraction and churn.
struct Movement {
    TimeMs t = 0;
    MovementKind kind = MovementKind::New;
    double change = 0;
    std::size_t income = 0;  // index into the incomes the movements came from
};

// The movements of the active incomes over their rate periods, ordered by
// time (ties keep the order of the incomes). An income's first step up from
// nothing is new, a later one is a reactivation; a step down to nothing is
// churn; a step between two rates is expansion or contraction. Summed over
// (a, b] they equal the MRR timeline at b minus at a. O(n log n) in periods.
std::vector<Movement> mrrMovements(const std::vector<Income>& incomes);

// The movements of one local calendar month.
struct MonthMovements {
    int year = 1970;
    int month = 1;                     // 1..12
    double sums[kMovementKinds] = {};  // magnitudes, never negative
    std::size_t incomeCounts[kMovementKinds] = {};
    std::vector<std::size_t> incomes[kMovementKinds];  // distinct, first-seen order
    double startMrr = 0;                               // total MRR just before the month
    double net = 0;                                    // gains minus losses

    double gains() const;
    double losses() const;
    // (new + expansion + reactivation) / (contraction + churn); none when nothing was lost.
    std::optional<double> quickRatio() const;
    // (churn + contraction - expansion) / MRR at the month's start; none when that was 0.
    std::optional<double> netChurnRate() const;
};

// One entry per calendar month from the month of `from` to the month of `to`,
// both included, with that month's movements.
std::vector<MonthMovements> monthlyMovements(const std::vector<Income>& incomes, TimeMs from,
                                             TimeMs to);

// "Month,New,Expansion,Contraction,Churn,Reactivation,Net,Quick ratio" and one
// row per month ("2025-03"), amounts with two decimals, the quick ratio with
// two decimals or empty when nothing was lost.
std::string movementsCsv(const std::vector<MonthMovements>& months);

}  // namespace brightfold
