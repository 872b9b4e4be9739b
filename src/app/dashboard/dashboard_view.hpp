// The dashboard's view model: header, the three figure cards, the earned-by-
// source list, and the income, goal, year and payment cards, every text
// formatted for the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "app/kit/show_more.hpp"
#include "app/kit/view_common.hpp"
#include "core/document.hpp"
#include "core/revenue.hpp"

namespace brightfold {

// The `dashboard_view` arguments.
struct DashboardOptions {
    bool summerOnly = false;          // earned card and its list cover the summer window only
    bool allYears = false;            // "By year" lists every year, not just the newest five
    int incomeRows = kListPageRows;   // income rows sent; the rest behind "Show more"
    int paymentRows = kListPageRows;  // payment rows sent, newest first
};
BF_CONTRACT(DashboardOptions, summerOnly, allYears, incomeRows, paymentRows)

struct DashboardHeader {
    std::string title;
    std::optional<Tag> stripe;  // the Stripe status line; null when not connected
};
BF_CONTRACT(DashboardHeader, title, stripe)

struct MrrCard {
    std::string caption;
    Money figure;
    Delta change;
};
BF_CONTRACT(MrrCard, caption, figure, change)

struct ArrCard {
    std::string caption;
    Money figure;
    std::string note;
};
BF_CONTRACT(ArrCard, caption, figure, note)

// A button's text and its tooltip.
struct ButtonTexts {
    std::string label;
    std::string tooltip;
};
BF_CONTRACT(ButtonTexts, label, tooltip)

struct SummerToggle {
    std::string label;
    bool pressed = false;
    std::string tooltip;
};
BF_CONTRACT(SummerToggle, label, pressed, tooltip)

// One line of "Earned by source": "🧑‍💻 Acme 62% $12,400".
struct EarnedRow {
    std::string badge;
    std::string name;
    std::string share;
    std::string total;
    double value = 0;
};
BF_CONTRACT(EarnedRow, badge, name, share, total, value)

struct EarnedCard {
    std::string caption;
    SummerToggle summerToggle;
    std::optional<ButtonTexts> bySourceButton;  // null when the list is empty
    Money figure;
    std::string breakdown;
    std::vector<EarnedRow> bySource;
};
BF_CONTRACT(EarnedCard, caption, summerToggle, bySourceButton, figure, breakdown, bySource)

// A card's empty state.
struct EmptyTexts {
    std::string title;
    std::string text;
};
BF_CONTRACT(EmptyTexts, title, text)

struct IncomeEmpty {
    std::string title;
    std::string text;
    std::optional<std::string> connectStripe;  // null once Stripe is connected
    std::optional<std::string> addManually;
};
BF_CONTRACT(IncomeEmpty, title, text, connectStripe, addManually)

// The active switch of an income row.
struct IncomeSwitch {
    bool checked = false;
    bool disabled = false;
    std::string label;
    std::string tooltip;
};
BF_CONTRACT(IncomeSwitch, checked, disabled, label, tooltip)

struct IncomeRow {
    std::string id;
    std::string name;
    std::string badge;
    bool paused = false;
    std::optional<Tag> tag;
    std::string subline;
    std::string mrr;
    double mrrValue = 0;
    std::string mrrUnit;
    std::string detailsTooltip;
    std::string detailsLabel;
    std::string editTooltip;
    std::string editLabel;
    std::string deleteLabel;
    std::string deleteTooltip;
    std::string deleteArmedTooltip;
    IncomeSwitch activeSwitch;
};
BF_CONTRACT(IncomeRow, id, name, badge, paused, tag, subline, mrr, mrrValue, mrrUnit,
            detailsTooltip, detailsLabel, editTooltip, editLabel, deleteLabel, deleteTooltip,
            deleteArmedTooltip, activeSwitch)

struct IncomeCard {
    std::string title;
    std::optional<std::int64_t> count;  // null when there are no incomes
    std::string addLabel;
    std::optional<IncomeEmpty> empty;
    std::vector<IncomeRow> rows;
    std::optional<ShowMoreRow> more;  // null when every row is sent
};
BF_CONTRACT(IncomeCard, title, count, addLabel, empty, rows, more)

// The primary goal's banner.
struct PrimaryGoal {
    std::string id;
    std::string name;
    std::string emoji;
    double progress = 0;  // 0..1 and beyond
    std::string percent;
    bool reached = false;
    std::string status;
    std::optional<std::string> hint;
};
BF_CONTRACT(PrimaryGoal, id, name, emoji, progress, percent, reached, status, hint)

struct GoalRow {
    std::string id;
    std::string name;
    std::string emoji;
    bool primary = false;
    std::string starLabel;
    std::string starTooltip;
    double progress = 0;
    std::string percent;
    bool reached = false;
    std::string line;
    std::string editLabel;
    std::string deleteLabel;
    std::string deleteTooltip;
    std::string deleteArmedTooltip;
};
BF_CONTRACT(GoalRow, id, name, emoji, primary, starLabel, starTooltip, progress, percent, reached,
            line, editLabel, deleteLabel, deleteTooltip, deleteArmedTooltip)

struct GoalsCard {
    std::string title;
    std::string addLabel;
    std::optional<EmptyTexts> empty;
    std::vector<GoalRow> rows;
};
BF_CONTRACT(GoalsCard, title, addLabel, empty, rows)

// One year of "By year"; the recurring and payment columns are null when
// the card shows the total only.
struct YearRow {
    int year = 0;
    bool ytd = false;
    std::optional<std::string> recurring;
    std::optional<std::string> paid;
    std::string total;
};
BF_CONTRACT(YearRow, year, ytd, recurring, paid, total)

// The folded older years: "2019–20", "2 more years — show", their total.
struct YearsMore {
    std::string range;
    std::string label;
    std::string total;
};
BF_CONTRACT(YearsMore, range, label, total)

struct YearsCard {
    std::string title;
    std::vector<std::string> columns;
    bool showPaid = false;
    std::vector<YearRow> rows;
    std::optional<YearsMore> more;
    std::optional<std::string> showRecentOnly;
};
BF_CONTRACT(YearsCard, title, columns, showPaid, rows, more, showRecentOnly)

struct PaymentsSummary {
    Money allTime;
    std::string allTimeSuffix;
    Money thisYear;
    std::string thisYearSuffix;
};
BF_CONTRACT(PaymentsSummary, allTime, allTimeSuffix, thisYear, thisYearSuffix)

struct PaymentRow {
    std::string id;
    std::string note;
    std::optional<std::string> income;  // "Acme ·", or null without a source
    std::string date;
    std::string amount;
    std::string editLabel;
    std::string editTooltip;
    std::string deleteLabel;
    std::string deleteTooltip;
    std::string deleteArmedTooltip;
};
BF_CONTRACT(PaymentRow, id, note, income, date, amount, editLabel, editTooltip, deleteLabel,
            deleteTooltip, deleteArmedTooltip)

struct PaymentsCard {
    std::string title;
    std::optional<std::int64_t> count;
    std::optional<PaymentsSummary> summary;
    std::string importLabel;
    std::string logLabel;
    std::optional<EmptyTexts> empty;
    std::vector<PaymentRow> rows;     // newest first
    std::optional<ShowMoreRow> more;  // null when every row is sent
};
BF_CONTRACT(PaymentsCard, title, count, summary, importLabel, logLabel, empty, rows, more)

// An income named in a source list.
struct SourceRef {
    std::string id;
    std::string name;
};
BF_CONTRACT(SourceRef, id, name)

struct DashboardView {
    std::string currency;
    DashboardHeader header;
    MrrCard mrrCard;
    ArrCard arrCard;
    EarnedCard earnedCard;
    IncomeCard incomeCard;
    std::optional<PrimaryGoal> primaryGoal;
    GoalsCard goalsCard;
    std::optional<YearsCard> yearsCard;
    PaymentsCard paymentsCard;
    std::vector<SourceRef> sources;  // by name
};
BF_CONTRACT(DashboardView, currency, header, mrrCard, arrCard, earnedCard, incomeCard, primaryGoal,
            goalsCard, yearsCard, paymentsCard, sources)

DashboardView dashboardView(const DataDocument& doc, const DashboardOptions& options, TimeMs now);

// The change badge of the shared delta component: "No change", "▲ +$1.2k"
// or "▼ -$300", followed by the suffix.
Delta deltaBadge(double delta, std::string_view currency, std::string_view suffix);

// The Stripe status line of the header, or none when Stripe is not connected.
std::optional<Tag> stripeStatusLine(const Settings& settings, TimeMs now);

// The earned card, with its earned-by-source rows already sorted.
EarnedCard earnedCard(const DataDocument& doc, bool summerOnly, TimeMs now);

// The hint under a goal: "needs +$450 MRR/mo to hit Dec 31, 2025", "on pace
// for Mar 2026", "target date passed Dec 2025", or none.
std::optional<std::string> goalHint(const Goal& goal, const std::vector<MrrPoint>& timeline,
                                    double currentMrr, std::string_view currency, TimeMs now);

// Incomes by current MRR, highest first; at equal MRR active before paused.
std::vector<const Income*> sortedIncomes(const std::vector<Income>& incomes, TimeMs now);

// The status tag of an income row, or none.
std::optional<Tag> incomeTag(const Income& income, TimeMs now);

// The "By year" card, or none when there are no yearly totals.
std::optional<YearsCard> yearsCard(const DataDocument& doc, bool allYears, TimeMs now);

// Payments by date descending (as text), then createdAt descending.
std::vector<const Payment*> sortedPayments(const std::vector<Payment>& payments);
// The first `count` of them, in the same order, without sorting the rest.
std::vector<const Payment*> newestPayments(const std::vector<Payment>& payments, std::size_t count);

}  // namespace brightfold
