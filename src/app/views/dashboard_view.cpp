/*
 * Turns the data document into the JSON the dashboard page draws, with amounts, dates, labels and
 * tooltips already worded. dashboardView works out the current MRR once, builds one index of
 * incomes by id, and hands both to the helpers that need them before joining their cards into one
 * object. Nothing is kept between calls: the caller passes in the document, the options and the
 * time `now`. The index and the sorted lists hold pointers into the document, so it must not
 * change while a view is being built. Long income and payment lists are cut to a row limit, but
 * their counts and sums still cover the full list.
 */
#include "app/views/dashboard_view.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/views/main_common.hpp"
#include "core/date_reader.hpp"
#include "core/dates.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"

namespace brightfold {

namespace {

// Income, goal and payment rows each carry both texts, the plain one and the one for a delete that
// waits for its second click.
const char* const kDeleteTooltip = "Delete";
const char* const kDeleteArmedTooltip = "Click again to delete";

// The last two digits of n, zero-padded: 2005 gives "05". Adding 100 before the second modulo
// keeps a negative n in 0 to 99, so both characters are digits.
std::string twoDigits(int n) {
    n = ((n % 100) + 100) % 100;
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// The first income with each id, as findIncome finds it, for many look-ups.
using IncomeIndex = std::unordered_map<std::string_view, const Income*>;

// The keys are views of the id strings and the values point into doc.incomes, so the index is
// valid only while the document stays alive and unchanged.
IncomeIndex incomeIndex(const DataDocument& doc) {
    IncomeIndex index;
    index.reserve(doc.incomes.size());
    // emplace leaves an existing key alone, which is what lets the first of several incomes with
    // one id win.
    for (const Income& income : doc.incomes) index.emplace(income.id, &income);
    return index;
}

// Gives nullptr both for no id and for an id that matches no income, so callers treat the two
// cases alike.
const Income* lookUp(const IncomeIndex& index, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    const auto it = index.find(*id);
    return it == index.end() ? nullptr : it->second;
}

// A count with thousands separators: "19,950".
std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right in steps of three, so earlier insertions never shift a later position:
    // "1234567" becomes "1234,567", then "1,234,567". Stopping at i = 3 avoids a leading comma on
    // "123".
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

// Clamps while the number is still signed; a negative request cast straight to size_t would become
// a huge limit. A request for 0 or less gives one row.
std::size_t rowLimit(int requested) {
    return static_cast<std::size_t>(std::clamp(requested, 1, kDashboardMaxRows));
}

// The "Show more" row under a list of `total` rows of which `shown` are sent,
// or null when all of them are.
Json showMore(std::size_t shown, std::size_t total, const char* one, const char* many) {
    // This exit also keeps the unsigned subtraction below from wrapping round.
    if (shown >= total) return nullptr;
    const std::size_t hidden = total - shown;
    // The label promises no more rows than are left. With 50 of 1,999 sent it reads "Show 50 more"
    // beside "1,949 more"; with 50 of 70 sent it reads "Show 20 more".
    const std::size_t page = std::min<std::size_t>(hidden, kDashboardPageRows);
    ShowMoreRow more;
    more.label = "Show " + countText(page) + " more";
    more.hidden = countText(hidden) + " more " + (hidden == 1 ? one : many);
    more.shown = static_cast<int>(shown);
    // `next` is a total row count to ask for, not an increment. It may pass the end of the list
    // (100 for a list of 70), since the cards take the smaller of limit and list size.
    more.next = static_cast<int>(std::min<std::size_t>(shown + kDashboardPageRows, kDashboardMaxRows));
    return more;
}

// Declared ahead because the public earnedCard calls it before its definition, while dashboardView
// calls it directly to reuse an index it already has.
Json earnedCardOf(const DataDocument& doc, const IncomeIndex& incomes, bool summerOnly, TimeMs now);

// Builds the income card from the incomes in MRR order, cut to `limit`. "count" is the size of the
// full list, and null rather than 0 when there are no incomes.
Json incomeCard(const DataDocument& doc, std::size_t limit, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    Json card = {{"title", "Income"},
                 {"count", doc.incomes.empty() ? Json(nullptr) : Json(doc.incomes.size())},
                 {"addLabel", "Add income"},
                 {"empty", nullptr},
                 {"rows", Json::array()},
                 {"more", nullptr}};
    if (doc.incomes.empty()) {
        // With Stripe already connected, the empty card offers neither button and only suggests
        // adding an income.
        const bool connected = doc.settings.stripeConnected;
        card["empty"] = {
            {"title", "No income yet"},
            {"text", connected ? "Add your first income source to start tracking recurring revenue."
                               : "Import your subscriptions from Stripe, or add income by hand."},
            {"connectStripe", connected ? Json(nullptr) : Json("Connect Stripe…")},
            {"addManually", connected ? Json(nullptr) : Json("or add income manually")}};
        return card;
    }
    std::vector<const Income*> sorted = sortedIncomes(doc.incomes, now);
    // Must run before the resize below, because it needs the full length of the list.
    card["more"] = showMore(std::min(limit, sorted.size()), sorted.size(), "income", "incomes");
    // Only ever shrinks the list; resizing up to `limit` would add null pointers that the loop
    // then dereferences.
    if (sorted.size() > limit) sorted.resize(limit);
    for (const Income* income : sorted) {
        const double mrr = incomeMrr(*income, now);
        // The rate in force today; a change dated later shows from its day on.
        const auto inForce = currentRateIndex(*income, now);
        // Amount and cadence have to come from the same place: the rate entry in force, or the
        // income's own fields when there is none. Mixing the two would describe a price that was
        // never charged.
        const double rate = inForce ? (*income->rates)[*inForce].amount : income->amount;
        const std::string& cadence = inForce ? (*income->rates)[*inForce].cadence : income->cadence;
        // An income managed by Stripe gets a disabled switch, and its tooltip says why in place of
        // offering pause or resume.
        const bool stripe = isStripeManaged(*income);
        std::string switchTooltip = stripe ? "Managed by Stripe sync"
                                    : income->active ? "Pause this income"
                                                     : "Resume this income";
        card["rows"].push_back({
            {"id", income->id},
            {"name", income->name},
            {"badge", recordBadge(income->emoji, income->name)},
            {"paused", !income->active},
            {"tag", incomeTag(*income, now)},
            {"subline", formatMoney(rate, currency) + " " + cadenceLabel(cadence) +
                            " · since " + formatMonthYear(incomeStartText(*income))},
            {"mrr", formatMoney(mrr, currency)},
            {"mrrValue", mrr},
            {"mrrUnit", "/mo"},
            {"detailsTooltip", "Details"},
            {"detailsLabel", "Details for " + income->name},
            {"editTooltip", "Edit"},
            {"editLabel", "Edit " + income->name},
            {"deleteLabel", "Delete " + income->name},
            {"deleteTooltip", kDeleteTooltip},
            {"deleteArmedTooltip", kDeleteArmedTooltip},
            {"switch",
             {{"checked", income->active},
              {"disabled", stripe},
              {"label", income->name + " active"},
              {"tooltip", switchTooltip}}},
        });
    }
    return card;
}

// Builds the goals card and, through primaryOut, the separate primary goal object, so both use the
// same MRR and timeline. primaryOut is set to null first and stays null when there is no primary
// goal.
Json goalsCards(const DataDocument& doc, double mrr, TimeMs now, Json& primaryOut) {
    const std::string& currency = doc.settings.currency;
    const std::vector<MrrPoint> timeline = mrrTimeline(doc.incomes);
    const Goal* primary = primaryGoal(doc);

    primaryOut = nullptr;
    if (primary) {
        const double progress = goalProgress(*primary, mrr);
        const bool reached = progress >= 1;
        // The value is put in the goal's own metric, so it can be subtracted from the target in
        // the status text.
        const double value = metricValue(mrr, primary->metric);
        const std::optional<std::string> hint = goalHint(*primary, timeline, mrr, currency, now);
        primaryOut = {
            {"id", primary->id},
            {"name", primary->name},
            {"emoji", primary->emoji},
            {"progress", progress},
            {"percent", percentText(progress)},
            {"reached", reached},
            {"status", reached ? std::string("Goal reached")
                               : formatMoney(primary->target - value, currency) + " to go · target " +
                                     formatMoney(primary->target, currency) + " " +
                                     metricUpper(primary->metric)},
            {"hint", reached ? Json(nullptr) : optionalText(hint)},
        };
    }

    Json card = {{"title", "Goals"}, {"addLabel", "Add goal"}, {"empty", nullptr}, {"rows", Json::array()}};
    if (doc.goals.empty()) {
        card["empty"] = {{"title", "No goals yet"}, {"text", "Set a target for your MRR or ARR."}};
        return card;
    }
    for (const Goal& goal : doc.goals) {
        // Compares addresses, not ids, so at most one row is marked primary, and none when
        // `primary` is null.
        const bool isPrimary = &goal == primary;
        const double progress = goalProgress(goal, mrr);
        std::string line = formatMoney(metricValue(mrr, goal.metric), currency) + " of " +
                           formatMoney(goal.target, currency) + " " + metricUpper(goal.metric);
        // A goal that is reached gets no hint; for others the hint is added only when goalHint has
        // something to say.
        if (progress < 1) {
            if (auto hint = goalHint(goal, timeline, mrr, currency, now)) line += " · " + *hint;
        }
        card["rows"].push_back({
            {"id", goal.id},
            {"name", goal.name},
            {"emoji", goal.emoji},
            {"primary", isPrimary},
            {"starLabel", "Make " + goal.name + " the primary goal"},
            {"starTooltip", isPrimary ? "Primary goal (shown in menu bar)" : "Make primary"},
            {"progress", progress},
            {"percent", percentText(progress)},
            {"reached", progress >= 1},
            {"line", line},
            {"editLabel", "Edit " + goal.name},
            {"deleteLabel", "Delete " + goal.name},
            {"deleteTooltip", kDeleteTooltip},
            {"deleteArmedTooltip", kDeleteArmedTooltip},
        });
    }
    return card;
}

// Uses the shared index to name the income behind each payment row, and sends the newest `limit`
// payments.
Json paymentsCard(const DataDocument& doc, const IncomeIndex& incomes, std::size_t limit, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const bool any = !doc.payments.empty();
    Json card = {
        {"title", "Payments"},
        {"count", any ? Json(doc.payments.size()) : Json(nullptr)},
        {"summary", nullptr},
        {"importLabel", "Import CSV…"},
        {"logLabel", "Log payment"},
        {"empty", nullptr},
        {"rows", Json::array()},
        {"more", nullptr},
    };
    if (!any) {
        card["empty"] = {{"title", "No payments yet"},
                         {"text", "Log one-off income — setup fees, project work — kept separate from "
                                  "recurring revenue."}};
        return card;
    }
    // These sums run over the full payment list, so asking for more rows doesn't change them.
    card["summary"] = {{"allTime", moneyJson(sumPayments(doc.payments), currency)},
                       {"allTimeSuffix", " all time · "},
                       {"thisYear", moneyJson(paymentsThisYear(doc.payments, now), currency)},
                       {"thisYearSuffix", " this year"}};
    card["more"] = showMore(std::min(limit, doc.payments.size()), doc.payments.size(), "payment", "payments");
    for (const Payment* p : newestPayments(doc.payments, limit)) {
        // A payment with no income, or one whose income is gone, still gets its row, with a null
        // income label.
        const Income* income = lookUp(incomes, p->incomeId);
        card["rows"].push_back({
            {"id", p->id},
            {"note", p->note.empty() ? std::string("Payment") : p->note},
            {"income", income ? Json(income->name + " ·") : Json(nullptr)},
            {"date", formatDate(p->date)},
            {"amount", formatMoney(p->amount, currency)},
            {"editLabel", "Edit payment"},
            {"editTooltip", "Edit"},
            {"deleteLabel", "Delete payment"},
            {"deleteTooltip", kDeleteTooltip},
            {"deleteArmedTooltip", kDeleteArmedTooltip},
        });
    }
    return card;
}

}  // namespace

Json deltaBadge(double delta, std::string_view currency, std::string_view suffix) {
    std::string text;
    std::string tone;
    // Written as a negated test so that NaN also lands on "No change". A change of 0.99 either way
    // is flat and exactly 1 is up; "value" still carries the raw delta.
    if (!(std::fabs(delta) >= 1)) {
        text = "No change";
        tone = "flat";
    } else if (delta > 0) {
        // The plus sign is added here for a gain; for a loss the minus comes from the formatted
        // amount itself.
        text = "▲ +" + formatMoneyCompact(delta, currency);
        tone = "up";
    } else {
        text = "▼ " + formatMoneyCompact(delta, currency);
        tone = "down";
    }
    text += suffix;
    return Json{{"value", delta}, {"text", text}, {"tone", tone}};
}

Json stripeStatusLine(const Settings& settings, TimeMs now) {
    if (!settings.stripeConnected) return nullptr;
    // The error is tested before the last sync time, so an earlier sync doesn't hide a later
    // failure.
    if (settings.stripeLastSyncError)
        return Json{{"text", *settings.stripeLastSyncError}, {"tone", "error"}};
    if (settings.stripeLastSyncAt)
        return Json{{"text", "Stripe · synced " + formatRelativeTime(*settings.stripeLastSyncAt, now)},
                    {"tone", "muted"}};
    return Json{{"text", "Stripe connected"}, {"tone", "muted"}};
}

// Builds an index just for this one card.
Json earnedCard(const DataDocument& doc, bool summerOnly, TimeMs now) {
    return earnedCardOf(doc, incomeIndex(doc), summerOnly, now);
}

namespace {

// Computes the headline figure and the rows per source side by side. The figure is recurring
// income plus payments; each row joins one income's recurring earnings with the payments tagged to
// it, both over the same period.
Json earnedCardOf(const DataDocument& doc, const IncomeIndex& incomes, bool summerOnly, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const SummerWindow summer = summerWindow(now);
    const double recurring = summerOnly ? totalEarnedInWindow(doc.incomes, summer, now)
                                        : totalEarnedAllTime(doc.incomes, now);
    const double paid = summerOnly ? paymentsInWindow(doc.payments, summer) : sumPayments(doc.payments);
    const double figure = recurring + paid;

    std::string caption = "Earned to date";
    // Before a new summer begins, the window may still be the previous year's; the wording follows
    // the window's year compared with today's.
    if (summerOnly)
        caption = localDate(now).year == summer.year ? "Earned this summer" : "Earned last summer";

    // Payment sums per income; payments naming no existing income are untagged.
    std::unordered_map<std::string_view, double> byIncome;
    double untagged = 0;
    const DateReader dates;
    for (const Payment& p : doc.payments) {
        if (summerOnly) {
            const auto t = dates.read(p.date);
            // The window includes its start and excludes its end, so an instant equal to
            // summer.end is left out. Payments whose date can't be read are skipped too.
            if (!t || *t < summer.start || *t >= summer.end) continue;
        }
        // A successful look-up also proves that incomeId holds a value, which the dereference in
        // the next line needs.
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
        const double earned = summerOnly ? earnedInWindow(income, summer, now) : earnedAllTime(income, now);
        auto it = byIncome.find(income.id);
        const double total = earned + (it == byIncome.end() ? 0.0 : it->second);
        // A second income with the same id would count the payments twice.
        if (it != byIncome.end()) byIncome.erase(it);
        // Sources totalling zero or less get no row, though their amounts are still part of the
        // figure.
        if (total > 0) rows.push_back({recordBadge(income.emoji, income.name), income.name, total});
    }
    if (untagged > 0) rows.push_back({currencySymbol(currency), "Other payments", untagged});
    // A stable sort keeps equal totals in document order, with "Other payments" after any income
    // it ties with.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.total > b.total; });

    Json list = Json::array();
    for (const Row& row : rows) {
        // The test avoids dividing by zero. Each share is rounded on its own, so three equal
        // sources show 33% each and add up to 99%.
        const double share = figure != 0 ? row.total / figure * 100 : 0;
        list.push_back({{"badge", row.badge},
                        {"name", row.name},
                        {"share", numberText(roundHalfUp(share)) + "%"},
                        {"total", wholeMoney(row.total, currency)},
                        {"value", row.total}});
    }

    return Json{
        {"caption", caption},
        {"summerToggle",
         {{"label", "Summer only"},
          {"pressed", summerOnly},
          {"tooltip", summerOnly ? "Showing Jun 1 – Aug 31, " + std::to_string(summer.year) +
                                       " — click for all time"
                                 : std::string("Show this summer only")}}},
        {"bySourceButton", list.empty() ? Json(nullptr)
                                        : Json{{"label", "Earned by source"}, {"tooltip", "Earned by source"}}},
        {"figure", moneyJson(figure, currency)},
        {"breakdown", wholeMoney(recurring, currency) + " recurring · " + formatMoney(paid, currency) +
                          " payments"},
        {"bySource", list},
    };
}

}  // namespace

// Picks one hint by a fixed order of tests: nothing left to gain, deadline passed, no monthly need
// known, and last the monthly need itself.
std::optional<std::string> goalHint(const Goal& goal, const std::vector<MrrPoint>& timeline,
                                    double currentMrr, std::string_view currency, TimeMs now) {
    const GoalProjection p = goalProjection(goal, timeline, currentMrr, now);
    // The negated test also gives no hint when `remaining` is NaN.
    if (!(p.remaining > 0)) return std::nullopt;
    if (p.overdue) return "target date passed " + formatMonthYear(goal.deadline.value_or(""));
    // Without a needed monthly gain, the hint falls back to the projected date, and to no hint
    // when there is no projection either.
    if (!p.neededMrrPerMonth) {
        if (p.projectedAt) return "on pace for " + formatMonthYear(timestampString(*p.projectedAt));
        return std::nullopt;
    }
    // Rounds up so that the pace shown is enough to reach the goal: 449.2 is shown as 450.
    return "needs +" + formatMoney(std::ceil(*p.neededMrrPerMonth), currency) + " MRR/mo to hit " +
           formatDate(goal.deadline.value_or(""));
}

// Works out each MRR once and keeps it beside its pointer, so the comparisons don't recompute it.
// The returned pointers lead into `incomes` and go stale if that vector changes.
std::vector<const Income*> sortedIncomes(const std::vector<Income>& incomes, TimeMs now) {
    struct Entry {
        const Income* income;
        double mrr;
    };
    std::vector<Entry> entries;
    entries.reserve(incomes.size());
    for (const Income& income : incomes) entries.push_back({&income, incomeMrr(income, now)});
    // Stable, so incomes equal in both MRR and active state keep their document order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.mrr != b.mrr) return a.mrr > b.mrr;
        return a.income->active && !b.income->active;
    });
    std::vector<const Income*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.income);
    return out;
}

// The first match wins, so a paused income shows "Paused" whatever its dates, and one with an end
// date ahead shows "Ends" even if it hasn't started yet.
Json incomeTag(const Income& income, TimeMs now) {
    if (!income.active) return Json{{"text", "Paused"}, {"tone", "muted"}};
    // Dereferencing `until` here relies on isEnded being true only for an income with an end date;
    // isNotStarted and `since` below depend on each other in the same way.
    if (isEnded(income, now))
        return Json{{"text", "Ended " + formatMonthYear(*income.until)}, {"tone", "muted"}};
    if (income.until && !income.until->empty())
        return Json{{"text", "Ends " + formatDate(*income.until)}, {"tone", "down"}};
    if (isNotStarted(income, now))
        return Json{{"text", "Starts " + formatDate(*income.since)}, {"tone", "muted"}};
    return nullptr;
}

// Relies on yearlyTotals listing the newest year first: the first five are shown as recent, and
// the rest are folded into one summary line.
Json yearsCard(const DataDocument& doc, bool allYears, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const std::vector<YearTotal> years = yearlyTotals(doc.incomes, doc.payments, now);
    if (years.empty()) return nullptr;

    // Looks at every year, hidden ones included, so the columns don't change when the list is
    // opened. Payments that round to zero in each year leave only the year and total columns.
    const bool showPaid = std::any_of(years.begin(), years.end(),
                                      [](const YearTotal& y) { return roundHalfUp(y.paid) > 0; });
    const int thisYear = localDate(now).year;
    constexpr std::size_t kRecent = 5;
    const std::size_t shown = allYears ? years.size() : std::min(kRecent, years.size());

    Json rows = Json::array();
    for (std::size_t i = 0; i < shown; ++i) {
        const YearTotal& y = years[i];
        rows.push_back({{"year", y.year},
                        {"ytd", y.year == thisYear},
                        {"recurring", showPaid ? Json(wholeMoney(y.recurring, currency)) : Json(nullptr)},
                        {"paid", showPaid ? Json(wholeMoney(y.paid, currency)) : Json(nullptr)},
                        {"total", wholeMoney(y.total, currency)}});
    }

    Json more = nullptr;
    if (!allYears && years.size() > kRecent) {
        const std::size_t hidden = years.size() - kRecent;
        double sum = 0;
        // Adds the unrounded totals and formats the sum once, so rounding errors don't pile up.
        for (std::size_t i = kRecent; i < years.size(); ++i) sum += years[i].total;
        // The range runs from the oldest year to the newest hidden one. With years 2025 down to
        // 2017, index 5 is 2020, giving "2017–20" and "4 more years — show".
        more = {{"range", std::to_string(years.back().year) + "–" + twoDigits(years[kRecent].year)},
                {"label", std::to_string(hidden) + " more " + (hidden == 1 ? "year" : "years") + " — show"},
                {"total", wholeMoney(sum, currency)}};
    }
    Json columns = showPaid ? Json::array({"Year", "Recurring", "Payments", "Total"})
                            : Json::array({"Year", "Total"});
    // "more" and "showRecentOnly" are never both set: the first needs the short list, the second
    // the full one, and both need more than five years.
    return Json{{"title", "By year"},
                {"columns", columns},
                {"showPaid", showPaid},
                {"rows", rows},
                {"more", more},
                {"showRecentOnly", allYears && years.size() > kRecent ? Json("Show recent years only")
                                                                      : Json(nullptr)}};
}

// Asking for all of them skips the partial selection and simply sorts the list.
std::vector<const Payment*> sortedPayments(const std::vector<Payment>& payments) {
    return newestPayments(payments, payments.size());
}

// The pointers lead into `payments`, so that vector must outlive the result unchanged. A `count`
// beyond the list's size returns the full list.
std::vector<const Payment*> newestPayments(const std::vector<Payment>& payments, std::size_t count) {
    std::vector<const Payment*> out;
    out.reserve(payments.size());
    for (const Payment& p : payments) out.push_back(&p);
    // Equal dates and creation times keep their order in the list, as a stable
    // sort would keep them (the pointers are in list order).
    const auto newer = [](const Payment* a, const Payment* b) {
        // Dates are compared as text, which matches time order for dates written year first with
        // padded digits, such as 2025-03-09 and 2025-03-10.
        if (const int c = a->date.compare(b->date); c != 0) return c > 0;
        if (const int c = a->createdAt.compare(b->createdAt); c != 0) return c > 0;
        return a < b;
    };
    if (count < out.size()) {
        // Moves the newest `count` payments to the front in no particular order, so the sort below
        // handles only those. As no two entries compare equal, the cut keeps exactly the ones a
        // full sort would put first.
        std::nth_element(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), newer);
        out.resize(count);
    }
    std::sort(out.begin(), out.end(), newer);
    return out;
}

// Computes the shared inputs first, then assembles the cards under the keys the page reads.
Json dashboardView(const DataDocument& doc, const DashboardOptions& options, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    // The MRR card, the ARR figure and the goals all use this one value, so they can't disagree
    // within a view.
    const double mrr = totalMrr(doc.incomes, now);

    Json primary;
    // Also fills `primary`, so it has to run before the object below is built.
    Json goals = goalsCards(doc, mrr, now, primary);

    // Shared by the earned and payments cards, so the incomes are indexed once per view.
    const IncomeIndex incomes = incomeIndex(doc);
    Json sources = Json::array();
    // The row limit for the income card doesn't apply to this list.
    for (const Income* income : incomesByName(doc)) sources.push_back({{"id", income->id}, {"name", income->name}});

    return Json{
        {"currency", currency},
        {"header", {{"title", "Brightfold"}, {"stripe", stripeStatusLine(doc.settings, now)}}},
        {"mrrCard",
         {{"caption", "Monthly recurring revenue"},
          {"figure", moneyJson(mrr, currency)},
          {"change", deltaBadge(mrrChangeThisMonth(doc.incomes, mrr, now), currency, " this month")}}},
        {"arrCard",
         {{"caption", "Annual recurring revenue"},
          {"figure", moneyJson(mrr * 12, currency)},
          {"note", "12 × current MRR"}}},
        {"earnedCard", earnedCardOf(doc, incomes, options.summerOnly, now)},
        {"incomeCard", incomeCard(doc, rowLimit(options.incomeRows), now)},
        {"primaryGoal", primary},
        {"goalsCard", goals},
        {"yearsCard", yearsCard(doc, options.allYears, now)},
        {"paymentsCard", paymentsCard(doc, incomes, rowLimit(options.paymentRows), now)},
        {"sources", sources},
    };
}

}  // namespace brightfold
