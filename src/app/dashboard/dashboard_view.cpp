/*
 * Turns a document's incomes, payments and goals into the texts and numbers of the dashboard page,
 * as they stand at one moment, `now`. dashboardView leads the work: it computes the total MRR once
 * for the MRR, ARR and goal cards, and builds one index of incomes by id that the earned and
 * payments cards share. The index and the sorted lists hold pointers and string views into the
 * document, so the document must not change while a view is being built. The finished cards hold
 * their own strings, and nothing is kept between calls.
 */
#include "app/dashboard/dashboard_view.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/kit/view_common.hpp"
#include "core/date_reader.hpp"
#include "core/dates.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

const char* const kDeleteTooltip = "Delete";
const char* const kDeleteArmedTooltip = "Click again to delete";

// The last two digits of n with a leading zero: 2020 gives "20" and 2005 gives "05". The second
// modulo brings a negative remainder back into 0..99, so both characters are digits.
std::string twoDigits(int n) {
    n = ((n % 100) + 100) % 100;
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// The first income with each id, as findIncome finds it, for many look-ups.
using IncomeIndex = std::unordered_map<std::string_view, const Income*>;

// The keys view the incomes' own id strings and the values point into doc.incomes, so the index is
// valid only while that vector stays unchanged.
IncomeIndex incomeIndex(const DataDocument& doc) {
    IncomeIndex index;
    index.reserve(doc.incomes.size());
    // emplace leaves an existing key alone, which is what makes the first of two incomes with the
    // same id win.
    for (const Income& income : doc.incomes) index.emplace(income.id, &income);
    return index;
}

// Null both for a missing id and for an id that names no income in the index; callers treat the
// two alike.
const Income* lookUp(const IncomeIndex& index, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    const auto it = index.find(*id);
    return it == index.end() ? nullptr : it->second;
}

// Declared ahead because earnedCard calls it before its definition, which follows further down in
// the unnamed namespace.
EarnedCard earnedCardOf(const DataDocument& doc, const IncomeIndex& incomes, bool summerOnly,
                        TimeMs now);

// Sends at most `limit` rows, highest MRR first, while the count still covers every income. With
// no incomes it returns early with only the titles and the empty state set.
IncomeCard incomeCard(const DataDocument& doc, std::size_t limit, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    IncomeCard card;
    card.title = "Income";
    card.addLabel = "Add income";
    if (doc.incomes.empty()) {
        const bool connected = doc.settings.stripeConnected;
        IncomeEmpty empty;
        empty.title = "No income yet";
        empty.text = connected ? "Add your first income source to start tracking recurring revenue."
                               : "Import your subscriptions from Stripe, or add income by hand.";
        // The Stripe offer and the "or" line belong together: once Stripe is connected, the text
        // alone invites the user to add an income.
        if (!connected) {
            empty.connectStripe = "Connect Stripe…";
            empty.addManually = "or add income manually";
        }
        card.empty = std::move(empty);
        return card;
    }
    card.count = static_cast<std::int64_t>(doc.incomes.size());
    std::vector<const Income*> sorted = sortedIncomes(doc.incomes, now);
    // Must come before the resize, which loses the full size: with a limit of 50 and 120 incomes
    // this passes 50 and 120, afterwards it would pass 50 and 50.
    card.more = showMore(std::min(limit, sorted.size()), sorted.size(), "income", "incomes");
    if (sorted.size() > limit) sorted.resize(limit);
    for (const Income* income : sorted) {
        const double mrr = incomeMrr(*income, now);
        // The rate in force today; a change dated later shows from its day on.
        const auto inForce = currentRateIndex(*income, now);
        // Without a rate in force, the income's own amount and cadence are used. Reading `rates`
        // relies on currentRateIndex giving an index only when the income has rates.
        const double rate = inForce ? (*income->rates)[*inForce].amount : income->amount;
        const std::string& cadence = inForce ? (*income->rates)[*inForce].cadence : income->cadence;
        const bool stripe = isStripeManaged(*income);
        IncomeRow row;
        row.id = income->id;
        row.name = income->name;
        row.badge = recordBadge(income->emoji, income->name);
        row.paused = !income->active;
        row.tag = incomeTag(*income, now);
        row.subline = formatMoney(rate, currency) + " " + cadenceLabel(cadence) + " · since " +
                      formatMonthYear(incomeStartText(*income));
        row.mrr = formatMoney(mrr, currency);
        row.mrrValue = mrr;
        row.mrrUnit = "/mo";
        row.detailsTooltip = "Details";
        row.detailsLabel = "Details for " + income->name;
        row.editTooltip = "Edit";
        row.editLabel = "Edit " + income->name;
        row.deleteLabel = "Delete " + income->name;
        row.deleteTooltip = kDeleteTooltip;
        row.deleteArmedTooltip = kDeleteArmedTooltip;
        // In order: checked, disabled, label, tooltip. A Stripe-managed income has its switch
        // disabled, and that tooltip takes precedence over pause and resume.
        row.activeSwitch = {income->active, stripe, income->name + " active",
                            stripe           ? "Managed by Stripe sync"
                            : income->active ? "Pause this income"
                                             : "Resume this income"};
        card.rows.push_back(std::move(row));
    }
    return card;
}

// Builds the goal rows and, through primaryOut, the banner of the primary goal, so that both rest
// on the same MRR and timeline.
GoalsCard goalsCards(const DataDocument& doc, double mrr, TimeMs now,
                     std::optional<PrimaryGoal>& primaryOut) {
    const std::string& currency = doc.settings.currency;
    const std::vector<MrrPoint> timeline = mrrTimeline(doc.incomes);
    const Goal* primary = primaryGoal(doc);

    // Cleared first, so a document without a primary goal leaves no earlier banner behind.
    primaryOut.reset();
    if (primary) {
        const double progress = goalProgress(*primary, mrr);
        const bool reached = progress >= 1;
        // The MRR is converted to the goal's own metric, so it can be subtracted from the target:
        // a value of 7500 against a target of 10000 leaves 2500 to go.
        const double value = metricValue(mrr, primary->metric);
        PrimaryGoal out;
        out.id = primary->id;
        out.name = primary->name;
        out.emoji = primary->emoji;
        out.progress = progress;
        out.percent = percentText(progress);
        out.reached = reached;
        out.status = reached ? std::string("Goal reached")
                             : formatMoney(primary->target - value, currency) + " to go · target " +
                                   formatMoney(primary->target, currency) + " " +
                                   metricUpper(primary->metric);
        if (!reached) out.hint = goalHint(*primary, timeline, mrr, currency, now);
        primaryOut = std::move(out);
    }

    GoalsCard card;
    card.title = "Goals";
    card.addLabel = "Add goal";
    if (doc.goals.empty()) {
        card.empty = EmptyTexts{"No goals yet", "Set a target for your MRR or ARR."};
        return card;
    }
    for (const Goal& goal : doc.goals) {
        // Compared by address, not by id, so at most one row is starred. This needs primaryGoal to
        // return a pointer into doc.goals, and the loop to go by reference.
        const bool isPrimary = &goal == primary;
        const double progress = goalProgress(goal, mrr);
        std::string line = formatMoney(metricValue(mrr, goal.metric), currency) + " of " +
                           formatMoney(goal.target, currency) + " " + metricUpper(goal.metric);
        // A reached goal gets no hint; one still short of its target gets one only when goalHint
        // has something to say.
        if (progress < 1) {
            if (auto hint = goalHint(goal, timeline, mrr, currency, now)) line += " · " + *hint;
        }
        GoalRow row;
        row.id = goal.id;
        row.name = goal.name;
        row.emoji = goal.emoji;
        row.primary = isPrimary;
        row.starLabel = "Make " + goal.name + " the primary goal";
        row.starTooltip = isPrimary ? "Primary goal (shown in the tray)" : "Make primary";
        row.progress = progress;
        row.percent = percentText(progress);
        row.reached = progress >= 1;
        row.line = line;
        row.editLabel = "Edit " + goal.name;
        row.deleteLabel = "Delete " + goal.name;
        row.deleteTooltip = kDeleteTooltip;
        row.deleteArmedTooltip = kDeleteArmedTooltip;
        card.rows.push_back(std::move(row));
    }
    return card;
}

// Lists the newest `limit` payments; the count and both sums in the summary cover the whole list,
// whatever the limit.
PaymentsCard paymentsCard(const DataDocument& doc, const IncomeIndex& incomes, std::size_t limit,
                          TimeMs now) {
    const std::string& currency = doc.settings.currency;
    PaymentsCard card;
    card.title = "Payments";
    card.importLabel = "Import CSV…";
    card.logLabel = "Log payment";
    if (doc.payments.empty()) {
        card.empty =
            EmptyTexts{"No payments yet",
                       "Log one-off income — setup fees, project work — kept separate from "
                       "recurring revenue."};
        return card;
    }
    card.count = static_cast<std::int64_t>(doc.payments.size());
    card.summary =
        PaymentsSummary{money(sumPayments(doc.payments), currency), " all time · ",
                        money(paymentsThisYear(doc.payments, now), currency), " this year"};
    card.more =
        showMore(std::min(limit, doc.payments.size()), doc.payments.size(), "payment", "payments");
    for (const Payment* p : newestPayments(doc.payments, limit)) {
        // Null when the payment names no income or one that no longer exists; the row is then sent
        // without a source.
        const Income* income = lookUp(incomes, p->incomeId);
        PaymentRow row;
        row.id = p->id;
        row.note = p->note.empty() ? std::string("Payment") : p->note;
        if (income) row.income = income->name + " ·";
        row.date = formatDate(p->date);
        row.amount = formatMoney(p->amount, currency);
        row.editLabel = "Edit payment";
        row.editTooltip = "Edit";
        row.deleteLabel = "Delete payment";
        row.deleteTooltip = kDeleteTooltip;
        row.deleteArmedTooltip = kDeleteArmedTooltip;
        card.rows.push_back(std::move(row));
    }
    return card;
}

}  // namespace

// The returned Delta carries the exact change beside the text, even when the text says "No
// change".
Delta deltaBadge(double delta, std::string_view currency, std::string_view suffix) {
    std::string text;
    Trend tone = Trend::flat;
    // A change smaller than one currency unit either way, such as 0.6, counts as none. The negated
    // test also sends NaN here, since every comparison with NaN is false.
    if (!(std::fabs(delta) >= 1)) {
        text = "No change";
        tone = Trend::flat;
    } else if (delta > 0) {
        text = "▲ +" + formatMoneyCompact(delta, currency);
        tone = Trend::up;
    } else {
        // No sign is added here, unlike the plus above: a negative amount already brings its own
        // minus.
        text = "▼ " + formatMoneyCompact(delta, currency);
        tone = Trend::down;
    }
    text += suffix;
    return Delta{delta, text, tone};
}

// The first case that fits wins: a sync error hides the time of the last sync, and a disconnected
// account shows nothing even if an error is still stored.
std::optional<Tag> stripeStatusLine(const Settings& settings, TimeMs now) {
    if (!settings.stripeConnected) return std::nullopt;
    if (settings.stripeLastSyncError) return Tag{*settings.stripeLastSyncError, TagTone::error};
    if (settings.stripeLastSyncAt)
        return Tag{"Stripe · synced " + formatRelativeTime(*settings.stripeLastSyncAt, now),
                   TagTone::muted};
    return Tag{"Stripe connected", TagTone::muted};
}

// Builds an index for this one call; dashboardView goes to earnedCardOf directly with the index it
// already has.
EarnedCard earnedCard(const DataDocument& doc, bool summerOnly, TimeMs now) {
    return earnedCardOf(doc, incomeIndex(doc), summerOnly, now);
}

namespace {

// The headline figure is recurring revenue plus payments, over all time or the summer window. The
// rows split it by source: each income with the payments that name it, then one row for the
// remaining payments.
EarnedCard earnedCardOf(const DataDocument& doc, const IncomeIndex& incomes, bool summerOnly,
                        TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const SummerWindow summer = summerWindow(now);
    const double recurring = summerOnly ? totalEarnedInWindow(doc.incomes, summer, now)
                                        : totalEarnedAllTime(doc.incomes, now);
    const double paid =
        summerOnly ? paymentsInWindow(doc.payments, summer) : sumPayments(doc.payments);
    const double figure = recurring + paid;

    std::string caption = "Earned to date";
    if (summerOnly)
        caption = localDate(now).year == summer.year ? "Earned this summer" : "Earned last summer";

    // Payment sums per income; payments naming no existing income are untagged.
    std::unordered_map<std::string_view, double> byIncome;
    double untagged = 0;
    const DateReader dates;
    for (const Payment& p : doc.payments) {
        if (summerOnly) {
            // The window is half-open: a payment at its start counts, one at its end doesn't. A
            // date that can't be read is left out of the summer rows.
            const auto t = dates.read(p.date);
            if (!t || *t < summer.start || *t >= summer.end) continue;
        }
        // A match implies that incomeId holds a value, so it can be dereferenced for the key. That
        // key views the payment's own string, which outlives the map.
        if (lookUp(incomes, p.incomeId))
            byIncome[*p.incomeId] += p.amount;
        else
            untagged += p.amount;
    }
    struct Row {
        std::string badge, name;
        double total;
    };
    std::vector<Row> rows;
    for (const Income& income : doc.incomes) {
        const double earned =
            summerOnly ? earnedInWindow(income, summer, now) : earnedAllTime(income, now);
        auto it = byIncome.find(income.id);
        const double total = earned + (it == byIncome.end() ? 0.0 : it->second);
        // A second income with the same id would count the payments twice.
        if (it != byIncome.end()) byIncome.erase(it);
        // Only positive totals get a row: an income with 1200 earned and 300 in payments shows
        // 1500, while one with nothing yet is left out.
        if (total > 0) rows.push_back({recordBadge(income.emoji, income.name), income.name, total});
    }
    if (untagged > 0) rows.push_back({currencySymbol(currency), "Other payments", untagged});
    // Stable, so sources with equal totals keep the document's order, with "Other payments" after
    // the incomes it ties with.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.total > b.total; });

    EarnedCard card;
    card.caption = caption;
    card.summerToggle = {"Summer only", summerOnly,
                         summerOnly ? "Showing Jun 1 – Aug 31, " + std::to_string(summer.year) +
                                          " — click for all time"
                                    : std::string("Show this summer only")};
    for (const Row& row : rows) {
        // The figure can be zero while rows exist, if negative amounts cancel positive ones, hence
        // the guard. A row of 1500 in a figure of 6000 gives 25%. Each share is rounded by itself,
        // so three equal sources show 33% each and add up to 99%.
        const double share = figure != 0 ? row.total / figure * 100 : 0;
        card.bySource.push_back({row.badge, row.name, numberText(roundHalfUp(share)) + "%",
                                 wholeMoney(row.total, currency), row.total});
    }
    if (!card.bySource.empty())
        card.bySourceButton = ButtonTexts{"Earned by source", "Earned by source"};
    card.figure = money(figure, currency);
    card.breakdown = wholeMoney(recurring, currency) + " recurring · " +
                     formatMoney(paid, currency) + " payments";
    return card;
}

}  // namespace

// The cases are tried in order: nothing remaining, deadline passed, no monthly need known, and
// last the monthly need. Only the third looks at the projected date, and it gives no hint when
// there is none.
std::optional<std::string> goalHint(const Goal& goal, const std::vector<MrrPoint>& timeline,
                                    double currentMrr, std::string_view currency, TimeMs now) {
    const GoalProjection p = goalProjection(goal, timeline, currentMrr, now);
    // Written as a negation so that a NaN remainder also ends without a hint.
    if (!(p.remaining > 0)) return std::nullopt;
    if (p.overdue) return "target date passed " + formatMonthYear(goal.deadline.value_or(""));
    if (!p.neededMrrPerMonth) {
        if (p.projectedAt) return "on pace for " + formatMonthYear(timestampString(*p.projectedAt));
        return std::nullopt;
    }
    // Rounded up, so the hint never asks for less than is needed: 449.2 becomes 450.
    return "needs +" + formatMoney(std::ceil(*p.neededMrrPerMonth), currency) + " MRR/mo to hit " +
           formatDate(goal.deadline.value_or(""));
}

// The MRR is worked out once per income, before sorting, rather than in every comparison. The
// returned pointers refer to the caller's vector and last only as long as it stays unchanged.
std::vector<const Income*> sortedIncomes(const std::vector<Income>& incomes, TimeMs now) {
    struct Entry {
        const Income* income;
        double mrr;
    };
    std::vector<Entry> entries;
    entries.reserve(incomes.size());
    for (const Income& income : incomes) entries.push_back({&income, incomeMrr(income, now)});
    // Incomes equal in both MRR and active state keep their document order, so rows don't change
    // places between calls.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.mrr != b.mrr) return a.mrr > b.mrr;
        return a.income->active && !b.income->active;
    });
    std::vector<const Income*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.income);
    return out;
}

// The first match wins, so a paused income shows "Paused" whatever its dates, and one that has
// both a future start and an end date shows the end.
std::optional<Tag> incomeTag(const Income& income, TimeMs now) {
    if (!income.active) return Tag{"Paused", TagTone::muted};
    if (isEnded(income, now)) return Tag{"Ended " + formatMonthYear(*income.until), TagTone::muted};
    // An empty end date counts as no end date, so the income can still get the "Starts" tag.
    if (income.until && !income.until->empty())
        return Tag{"Ends " + formatDate(*income.until), TagTone::down};
    if (isNotStarted(income, now))
        return Tag{"Starts " + formatDate(*income.since), TagTone::muted};
    return std::nullopt;
}

// Needs yearlyTotals to list the newest year first: the leading entries are shown as the recent
// ones and the last is taken as the oldest.
std::optional<YearsCard> yearsCard(const DataDocument& doc, bool allYears, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const std::vector<YearTotal> years = yearlyTotals(doc.incomes, doc.payments, now);
    if (years.empty()) return std::nullopt;

    // The test uses rounded amounts, so payments of 0.4 in a year don't open the extra columns. It
    // looks at every year, so a folded year can open them too.
    const bool showPaid = std::any_of(years.begin(), years.end(),
                                      [](const YearTotal& y) { return roundHalfUp(y.paid) > 0; });
    const int thisYear = localDate(now).year;
    constexpr std::size_t kRecent = 5;
    const std::size_t shown = allYears ? years.size() : std::min(kRecent, years.size());

    YearsCard card;
    card.title = "By year";
    card.columns = showPaid ? std::vector<std::string>{"Year", "Recurring", "Payments", "Total"}
                            : std::vector<std::string>{"Year", "Total"};
    card.showPaid = showPaid;
    for (std::size_t i = 0; i < shown; ++i) {
        const YearTotal& y = years[i];
        YearRow row;
        row.year = y.year;
        row.ytd = y.year == thisYear;
        if (showPaid) {
            row.recurring = wholeMoney(y.recurring, currency);
            row.paid = wholeMoney(y.paid, currency);
        }
        row.total = wholeMoney(y.total, currency);
        card.rows.push_back(std::move(row));
    }

    // With the years 2025 down to 2019, five are shown and two folded: the last entry is 2019 and
    // entry five is 2020, giving "2019–20" and "2 more years — show" with the sum of both.
    if (!allYears && years.size() > kRecent) {
        const std::size_t hidden = years.size() - kRecent;
        double sum = 0;
        for (std::size_t i = kRecent; i < years.size(); ++i) sum += years[i].total;
        card.more = YearsMore{
            std::to_string(years.back().year) + "–" + twoDigits(years[kRecent].year),
            std::to_string(hidden) + " more " + (hidden == 1 ? "year" : "years") + " — show",
            wholeMoney(sum, currency)};
    }
    // The way back is offered only when folding would hide something, and never together with the
    // "more" row.
    if (allYears && years.size() > kRecent) card.showRecentOnly = "Show recent years only";
    return card;
}

std::vector<const Payment*> sortedPayments(const std::vector<Payment>& payments) {
    return newestPayments(payments, payments.size());
}

// Sorts pointers, so no payment is copied; they refer to the caller's vector. A count at or above
// the list's size returns the whole list sorted.
std::vector<const Payment*> newestPayments(const std::vector<Payment>& payments,
                                           std::size_t count) {
    std::vector<const Payment*> out;
    out.reserve(payments.size());
    for (const Payment& p : payments) out.push_back(&p);
    // Equal dates and creation times keep their order in the list, as a stable
    // sort would keep them (the pointers are in list order).
    const auto newer = [](const Payment* a, const Payment* b) {
        // Dates compare as text, which matches time order only for year-first, zero-padded forms
        // such as 2025-03-09.
        if (const int c = a->date.compare(b->date); c != 0) return c > 0;
        if (const int c = a->createdAt.compare(b->createdAt); c != 0) return c > 0;
        return a < b;
    };
    // nth_element moves the newest `count` pointers to the front in no particular order, so the
    // rest can be dropped and only the kept ones sorted. The address tie-break makes the order
    // total, so the same payments are kept as in a full sort. A count of zero leaves an empty
    // list.
    if (count < out.size()) {
        std::nth_element(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count), out.end(),
                         newer);
        out.resize(count);
    }
    std::sort(out.begin(), out.end(), newer);
    return out;
}

DashboardView dashboardView(const DataDocument& doc, const DashboardOptions& options, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    // Computed once, so the MRR card, the ARR card and the goals can't disagree.
    const double mrr = totalMrr(doc.incomes, now);

    DashboardView view;
    view.currency = currency;
    view.header = {"Brightfold", stripeStatusLine(doc.settings, now)};
    view.mrrCard = {"Monthly recurring revenue", money(mrr, currency),
                    deltaBadge(mrrChangeThisMonth(doc.incomes, mrr, now), currency, " this month")};
    view.arrCard = {"Annual recurring revenue", money(mrr * 12, currency), "12 × current MRR"};
    const IncomeIndex incomes = incomeIndex(doc);
    view.earnedCard = earnedCardOf(doc, incomes, options.summerOnly, now);
    view.incomeCard = incomeCard(doc, listRowLimit(options.incomeRows), now);
    // Fills two parts of the view: the returned goals card and, through the last argument, the
    // primary goal's banner.
    view.goalsCard = goalsCards(doc, mrr, now, view.primaryGoal);
    view.yearsCard = yearsCard(doc, options.allYears, now);
    view.paymentsCard = paymentsCard(doc, incomes, listRowLimit(options.paymentRows), now);
    // Every income is listed here, whatever the row limit, so the list can be longer than the
    // income card's rows.
    for (const Income* income : incomesByName(doc))
        view.sources.push_back({income->id, income->name});
    return view;
}

}  // namespace brightfold
