// The movements card: its bars, this month's line, the ratios and the empty
// state, for the document's currency.
#include "app/movements/movements_view.hpp"

#include <gtest/gtest.h>

#include "core/dates.hpp"

namespace brightfold {
namespace {

// The id is copied from the name before the name is moved away; swapping those lines would leave
// the id without it. Without an until date the income has no end.
Income client(std::string name, double amount, std::string since,
              std::optional<std::string> until = std::nullopt) {
    Income in;
    in.id = name;
    in.name = std::move(name);
    in.amount = amount;
    in.cadence = "monthly";
    in.since = std::move(since);
    in.until = std::move(until);
    in.createdAt = "2024-01-01T00:00:00.000Z";
    return in;
}

TimeMs march20() { return localMidnight(2025, 3, 20) + 9 * 3600000.0; }

TEST(MovementsView, EmptyDocumentShowsTheEmptyState) {
    DataDocument doc;
    const MovementsView view = movementsView(doc, "3m", march20());
    EXPECT_TRUE(view.empty);
    EXPECT_TRUE(view.bars.empty());
    EXPECT_EQ(view.title, "MRR movements");
}

// March starts at 300 + 850 = 1,150. Acme's end takes 300, Beta adds 400 and Gamma's step from 850
// to 1000 adds 150, so the quick ratio is 550 / 300 = 1.83, shown as 1.8.
TEST(MovementsView, ThisMonthLineRatiosAndBars) {
    DataDocument doc;
    doc.settings.currency = "USD";
    doc.incomes = {client("Acme", 300, "2024-11-01", "2025-03-10"),
                   client("Beta", 400, "2025-03-02"), client("Gamma", 1000, "2024-06-01")};
    RateChange before{"2024-06-01", 850, "monthly", Json::object()};
    RateChange after{"2025-03-05", 1000, "monthly", Json::object()};
    doc.incomes[2].rates = std::vector<RateChange>{before, after};

    const MovementsView view = movementsView(doc, "3m", march20());
    ASSERT_FALSE(view.empty);
    EXPECT_EQ(view.thisMonth, "+$400 new \u00b7 +$150 expansion \u00b7 \u2212$300 churn");
    EXPECT_EQ(view.quickRatio, "Quick ratio 1.8");
    EXPECT_EQ(view.netChurn, "Net MRR churn 13.0%");  // (300 - 150) / 1,150

    // Asking for 3m gives the current month and the three before it.
    ASSERT_EQ(view.bars.size(), 4u);  // Dec through Mar
    EXPECT_EQ(view.bars.front().key, "2024-12");
    const MovementBar& mar = view.bars.back();
    EXPECT_TRUE(mar.current);
    EXPECT_EQ(mar.title, "Mar 2025");
    ASSERT_EQ(mar.up.size(), 2u);
    EXPECT_EQ(mar.up[0].kind, "new");
    // Sizes are shares of the tallest stack in view, here March's gains of 550. The expansion part
    // starts at 400/550, where the new part ends.
    EXPECT_DOUBLE_EQ(mar.up[0].size, 400.0 / 550.0);
    EXPECT_DOUBLE_EQ(mar.up[1].start, 400.0 / 550.0);
    ASSERT_EQ(mar.down.size(), 1u);
    EXPECT_DOUBLE_EQ(mar.down[0].size, 300.0 / 550.0);
    EXPECT_EQ(mar.netText, "Net +$250");
    ASSERT_EQ(mar.lines.size(), 3u);
    EXPECT_EQ(mar.lines[2].amount, "\u2212$300");
    EXPECT_EQ(mar.lines[2].incomes, "Acme");

    // All time starts at the first movement: June 2024.
    EXPECT_EQ(movementsView(doc, "all", march20()).bars.front().key, "2024-06");
}

TEST(MovementsView, ExportCoversEveryMonthFromTheFirstMovement) {
    DataDocument doc;
    doc.incomes = {client("Acme", 100, "2025-01-15", "2025-03-01")};
    // Months without movement still get a row. The quick ratio is left blank when nothing was
    // lost, and is 0.00 in March, with 0 gained against 100 lost. An end on 1 March counts as
    // March churn.
    EXPECT_EQ(movementsExport(doc, march20()),
              "Month,New,Expansion,Contraction,Churn,Reactivation,Net,Quick ratio\n"
              "2025-01,100.00,0.00,0.00,0.00,0.00,100.00,\n"
              "2025-02,0.00,0.00,0.00,0.00,0.00,0.00,\n"
              "2025-03,0.00,0.00,0.00,100.00,0.00,-100.00,0.00\n");
}

}  // namespace
}  // namespace brightfold
