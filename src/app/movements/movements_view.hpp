// The "MRR movements" card under the chart: one bar per month of the chart's
// timeframe, gains stacked up and losses down, with this month's line and its
// quick ratio.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "core/document.hpp"
#include "core/movements.hpp"

namespace brightfold {

struct MovementsArgs {
    std::string timeframe = "3m";
};
BF_CONTRACT(MovementsArgs, timeframe)

BF_ENUM(MovementKind, (New, "new"), (Expansion, "expansion"), (Reactivation, "reactivation"),
        (Contraction, "contraction"), (Churn, "churn"))

// One stacked piece of a bar, in units of the tallest bar half (0..1).
struct MovementSegment {
    MovementKind kind = MovementKind::New;
    double start = 0;
    double size = 0;
};
BF_CONTRACT(MovementSegment, kind, start, size)

// One line of a bar's tooltip: "New", "+$400", "Acme, Beta".
struct MovementTipLine {
    MovementKind kind = MovementKind::New;
    std::string label;
    std::string amount;
    std::string incomes;
};
BF_CONTRACT(MovementTipLine, kind, label, amount, incomes)

struct MovementBar {
    std::string key;                  // "2025-03"
    std::string label;                // "Mar"
    std::optional<std::string> year;  // "2025" under the first bar and each January
    std::string title;                // "Mar 2025"
    std::vector<MovementSegment> up;
    std::vector<MovementSegment> down;
    double net = 0;  // signed, same units as the segments
    std::string netText;
    std::vector<MovementTipLine> lines;
    bool current = false;
};
BF_CONTRACT(MovementBar, key, label, year, title, up, down, net, netText, lines, current)

struct MovementLegendItem {
    MovementKind kind = MovementKind::New;
    std::string label;
};
BF_CONTRACT(MovementLegendItem, kind, label)

struct MovementsView {
    std::string title;
    bool empty = true;
    std::string emptyText;
    std::vector<MovementBar> bars;
    std::vector<MovementLegendItem> legend;
    std::string thisMonth;   // "+$400 new · +$150 expansion · −$300 churn"
    std::string quickRatio;  // "Quick ratio 2.0" or "Quick ratio —"
    std::string netChurn;    // "Net MRR churn 1.5%" or "Net MRR churn —"
};
BF_CONTRACT(MovementsView, title, empty, emptyText, bars, legend, thisMonth, quickRatio, netChurn)

// The card for the chart timeframe with this key ("1w" … "all").
MovementsView movementsView(const DataDocument& doc, std::string_view timeframe, TimeMs now);

// The movements export: every month from the first movement to now.
std::string movementsExport(const DataDocument& doc, TimeMs now);

}  // namespace brightfold
