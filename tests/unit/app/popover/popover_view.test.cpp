// The popover's view model: every text the panel shows, from the document and
// the time.
#include "app/popover/popover_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dates.hpp"

namespace brightfold {
namespace {

// 365 / 12 days, about 30.4, the length of an average month. A view that used a clearly different
// month would not arrive at the monthly need that GoalNotes plans with it.
constexpr double kMonthMs = 2628000000.0;
constexpr double kDayMs = 86400000.0;

// 10 March 2025, noon local time.
TimeMs march10() { return localMidnight(2025, 3, 10) + 12 * 3600000.0; }

Income income(std::string id, std::string name, double amount, std::string cadence,
              std::optional<std::string> since) {
    Income in;
    in.id = std::move(id);
    in.name = std::move(name);
    in.amount = amount;
    in.cadence = std::move(cadence);
    in.since = std::move(since);
    in.createdAt = "2024-01-01T00:00:00.000Z";
    return in;
}

// Each goal gets the same id, so a test with two goals has to give one of them another before
// primaryGoalId can tell them apart.
Goal goal(double target, std::string metric = "mrr",
          std::optional<std::string> deadline = std::nullopt) {
    Goal g;
    g.id = "000000g1";
    g.name = "Target";
    g.metric = std::move(metric);
    g.target = target;
    g.deadline = std::move(deadline);
    g.createdAt = "2024-01-01T00:00:00.000Z";
    return g;
}

// MRR is 1000 + 1200 / 12 = 1,100 and ARR 12 times that, 13,200. Both incomes began in June 2024,
// well before March 2025 and the 90 days before it, so they bring neither a month change nor
// growth.
DataDocument baseDocument() {
    DataDocument doc = defaultDocument();
    doc.incomes.push_back(income("000000a1", "Acme retainer", 1000, "monthly", "2024-06-01"));
    doc.incomes.push_back(income("000000a2", "yearly license", 1200, "yearly", "2024-06-01"));
    return doc;
}

TEST(PopoverView, EmptyDocumentShowsZeroFiguresAndNoBlocks) {
    const Json view = popoverView(defaultDocument(), march10());
    EXPECT_EQ(view["currency"], "USD");
    EXPECT_EQ(view["mrr"]["text"], "$0");
    EXPECT_EQ(view["arr"]["text"], "$0");
    EXPECT_EQ(view["monthChange"]["text"], "No change");
    EXPECT_EQ(view["monthChange"]["tone"], "flat");
    EXPECT_TRUE(view["goal"].is_null());
    EXPECT_TRUE(view["paydays"].empty());
    EXPECT_TRUE(view["incomes"].empty());
}

TEST(PopoverView, FiguresInTheDocumentCurrency) {
    DataDocument doc = baseDocument();
    Json view = popoverView(doc, march10());
    EXPECT_EQ(view["mrr"]["text"], "$1,100");
    EXPECT_EQ(view["mrr"]["value"], 1100);
    EXPECT_EQ(view["arr"]["text"], "$13,200");
    EXPECT_EQ(view["monthChange"]["text"], "No change");

    // Switching the currency changes the sign and leaves the number alone; nothing is converted.
    doc.settings.currency = "EUR";
    view = popoverView(doc, march10());
    EXPECT_EQ(view["currency"], "EUR");
    EXPECT_EQ(view["mrr"]["text"], "€1,100");
}

TEST(PopoverView, MonthChangeReadsAsBadgeWithoutSuffix) {
    DataDocument doc = baseDocument();
    doc.incomes.push_back(income("000000a3", "New client", 1500, "monthly", "2025-03-05"));
    Json view = popoverView(doc, march10());
    EXPECT_EQ(view["monthChange"]["text"], "▲ +$1.5k");
    EXPECT_EQ(view["monthChange"]["tone"], "up");

    // Starts over from the base document, so the new client's 1500 doesn't mix with the loss.
    // Acme's end on 3 March takes 1000, and the badge writes it with a plain hyphen, not the minus
    // sign of the movements card.
    doc = baseDocument();
    doc.incomes[0].until = "2025-03-03";
    view = popoverView(doc, march10());
    EXPECT_EQ(view["monthChange"]["text"], "▼ -$1k");
    EXPECT_EQ(view["monthChange"]["tone"], "down");
}

TEST(PopoverView, GoalRowsForOpenGoal) {
    DataDocument doc = baseDocument();
    doc.goals.push_back(goal(4000));
    const Json g = Json(popoverView(doc, march10()))["goal"];
    ASSERT_TRUE(g.is_object());
    EXPECT_EQ(g["target"], "$4,000 MRR");
    EXPECT_DOUBLE_EQ(g["progress"].get<double>(), 1100.0 / 4000.0);
    EXPECT_EQ(g["percent"], "28%");  // 27.5 rounds half up
    EXPECT_EQ(g["reached"], false);
    EXPECT_EQ(g["remaining"], "$2,900");
    EXPECT_TRUE(g["note"].is_null());  // no deadline, no growth
}

TEST(PopoverView, PrimaryGoalByIdElseFirst) {
    DataDocument doc = baseDocument();
    doc.goals.push_back(goal(4000));
    Goal arr = goal(120000, "arr");
    arr.id = "000000g2";
    doc.goals.push_back(arr);
    EXPECT_EQ(Json(popoverView(doc, march10()))["goal"]["target"], "$4,000 MRR");
    doc.primaryGoalId = "000000g2";
    EXPECT_EQ(Json(popoverView(doc, march10()))["goal"]["target"], "$120,000 ARR");
    // The remainder is counted in the goal's own metric: 120,000 less the ARR of 13,200.
    EXPECT_EQ(Json(popoverView(doc, march10()))["goal"]["remaining"], "$106,800");
    // An id that matches no goal falls back to the first goal instead of showing none.
    doc.primaryGoalId = "missing0";
    EXPECT_EQ(Json(popoverView(doc, march10()))["goal"]["target"], "$4,000 MRR");
}

// 1100 of 1000 would be 110%, so progress is capped at 1. Reaching the goal also wins over the
// deadline, which would otherwise give the note that the date has passed.
TEST(PopoverView, ReachedGoalShowsFullProgressAndNoRemaining) {
    DataDocument doc = baseDocument();
    doc.goals.push_back(goal(1000, "mrr", "2024-12-31"));  // past deadline, but reached
    const Json g = Json(popoverView(doc, march10()))["goal"];
    EXPECT_EQ(g["reached"], true);
    EXPECT_EQ(g["percent"], "100%");
    EXPECT_EQ(g["progress"], 1);
    EXPECT_TRUE(g["remaining"].is_null());
    EXPECT_TRUE(g["note"].is_null());
}

// A target of zero or less can't be divided into a share, so progress is 0 and the goal doesn't
// count as reached though MRR is above it. The remainder is still plain subtraction: -50 - 1100 =
// -1150. The deadline lies ahead, so a missing note is due to the target.
TEST(PopoverView, NonPositiveTargetHasZeroProgressAndNoNote) {
    for (double target : {0.0, -50.0}) {
        DataDocument doc = baseDocument();
        doc.goals.push_back(goal(target, "mrr", "2026-01-01"));
        const Json g = Json(popoverView(doc, march10()))["goal"];
        EXPECT_EQ(g["progress"], 0) << target;
        EXPECT_EQ(g["percent"], "0%") << target;
        EXPECT_EQ(g["reached"], false) << target;
        EXPECT_EQ(g["remaining"], target == 0 ? "-$1,100" : "-$1,150") << target;
        EXPECT_TRUE(g["note"].is_null()) << target;
    }
}

TEST(PopoverView, GoalNotes) {
    const TimeMs now = march10();
    DataDocument doc = baseDocument();

    // Deadline passed: today's local midnight already counts as passed.
    doc.goals = {goal(5000, "mrr", "2025-03-10")};
    EXPECT_EQ(Json(popoverView(doc, now))["goal"]["note"], "Target date passed");

    // A need of 123.4 a month shows as +$124.
    const std::string deadline = "2025-12-01";
    // Works back from the wanted need: about 8.7 months remain from noon on 10 March, so the
    // target is about 1100 + 1077. Rounding to the nearest would give 123; the view rounds up,
    // which keeps the amount shown sufficient.
    const double monthsLeft = (*parseDate(deadline) - now) / kMonthMs;
    doc.goals = {goal(1100 + 123.4 * monthsLeft, "mrr", deadline)};
    EXPECT_EQ(Json(popoverView(doc, now))["goal"]["note"], "Needs +$124/mo");

    // The same need in euros.
    doc.settings.currency = "EUR";
    EXPECT_EQ(Json(popoverView(doc, now))["goal"]["note"], "Needs +€124/mo");
    doc.settings.currency = "USD";

    // No deadline, growing: MRR rose from 1,100 to 1,400 in the last 90 days
    // (100 a month), 500 to go: five average months ahead, in August.
    doc.incomes.push_back(
        income("000000a3", "Growth", 300, "monthly", localDateString(now - 30 * kDayMs)));
    doc.goals = {goal(1900)};
    EXPECT_EQ(Json(popoverView(doc, now))["goal"]["note"], "On pace for Aug 2025");

    // More than ten years away: no projection, no note.
    doc.goals = {goal(1400 + 100 * 121)};
    // The target of 13,500 is 121 months off at 100 a month, just past the limit of ten years.
    EXPECT_TRUE(Json(popoverView(doc, now))["goal"]["note"].is_null());
}

TEST(PopoverView, UpcomingPaydaysSoonestThree) {
    DataDocument doc = defaultDocument();
    // The days are listed out of order, so the result shows sorting by date and not by insertion.
    // From 10 March the soonest are 11, 12 and 15; 20 and 28 fall outside the three.
    const std::vector<std::pair<int, const char*>> days = {
        {20, "D"}, {12, "B"}, {28, "E"}, {11, "A"}, {15, "C"}};
    int n = 0;
    for (const auto& [day, name] : days) {
        Income in = income("0000000" + std::to_string(n++), name, 100.5, "monthly", "2025-01-01");
        in.payday = day;
        doc.incomes.push_back(in);
    }
    // A daily income gets no payday row, though its next day would come before 15 March.
    Income daily = income("000000d1", "Daily", 10, "daily", "2025-01-01");
    doc.incomes.push_back(daily);

    const Json paydays = Json(popoverView(doc, march10()))["paydays"];
    ASSERT_EQ(paydays.size(), 3u);
    EXPECT_EQ(paydays[0], (Json{{"label", "Mar 11:"}, {"name", "A"}, {"amount", "$100.5"}}));
    EXPECT_EQ(paydays[1]["label"], "Mar 12:");
    EXPECT_EQ(paydays[1]["name"], "B");
    EXPECT_EQ(paydays[2]["label"], "Mar 15:");
    EXPECT_EQ(paydays[2]["name"], "C");
}

TEST(PopoverView, ActiveIncomesByMrrWithBadgesAndEnds) {
    DataDocument doc = defaultDocument();
    Income small = income("000000b1", "small shop", 100, "monthly", "2024-01-01");
    Income big = income("000000b2", "Big Co", 2000, "monthly", "2024-01-01");
    big.emoji = "🚀";
    Income ended = income("000000b3", "Old gig", 500, "monthly", "2024-01-01");
    ended.until = "2025-02-28";
    Income future = income("000000b4", "Next gig", 800, "monthly", "2025-06-01");
    Income paused = income("000000b5", "Paused", 900, "monthly", "2024-01-01");
    paused.active = false;
    Income tie = income("000000b6", "  tied", 100, "monthly", "2024-01-01");
    Income endsLater = income("000000b7", "Contract", 300, "monthly", "2024-01-01");
    endsLater.until = "2025-06-30";
    doc.incomes = {small, big, ended, future, paused, tie, endsLater};

    const Json rows = Json(popoverView(doc, march10()))["incomes"];
    std::vector<std::string> ids;
    for (const Json& row : rows) ids.push_back(row["id"]);
    // Rows are sorted by current MRR, highest first: 2000, 300, then the two at 100, then two at
    // 0, with equals in document order. The active flag decides who is listed, so the ended and
    // the future income stay with $0 while the paused one is left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"000000b2", "000000b7", "000000b1", "000000b6",
                                             "000000b3", "000000b4"}));
    EXPECT_EQ(rows[0], (Json{{"id", "000000b2"},
                             {"badge", "🚀"},
                             {"name", "Big Co"},
                             {"ends", nullptr},
                             {"mrr", "$2,000"}}));
    EXPECT_EQ(rows[1]["ends"], "ends Jun 30");
    // Without an emoji the badge is the name's first letter in upper case; the leading spaces of "
    // tied" are skipped.
    EXPECT_EQ(rows[2]["badge"], "S");
    EXPECT_EQ(rows[3]["badge"], "T");
    EXPECT_EQ(rows[4]["mrr"], "$0");
    EXPECT_EQ(rows[4]["ends"], "ends Feb 28");
    EXPECT_EQ(rows[5]["mrr"], "$0");
}

}  // namespace
}  // namespace brightfold
