#include "core/revenue.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/date_reader.hpp"
#include "core/dates.hpp"
#include "core/revenue_events.hpp"

namespace brightfold {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A set, non-empty and readable date field.
std::optional<TimeMs> readField(const DateReader& dates, const std::optional<std::string>& field) {
    if (!field || field->empty()) return std::nullopt;
    return dates.read(*field);
}

// The same as a time, NaN when unset, empty or unreadable.
TimeMs fieldTime(const DateReader& dates, const std::optional<std::string>& field) {
    return field && !field->empty() ? dates.time(*field) : NAN;
}

// The income's start as a time, NaN when it has none.
TimeMs startTime(const DateReader& dates, const Income& income) {
    const TimeMs since = fieldTime(dates, income.since);
    return std::isnan(since) ? dates.time(income.createdAt) : since;
}

std::optional<TimeMs> readStart(const DateReader& dates, const Income& income) {
    const TimeMs start = startTime(dates, income);
    if (std::isnan(start)) return std::nullopt;
    return start;
}

// a < b for texts, byte by byte as unsigned values (as std::string compares),
// with the common case of two day texts done in two steps.
inline bool textBefore(const std::string& a, const std::string& b) {
    if (a.size() != 10 || b.size() != 10) return a < b;
    std::uint64_t a8 = 0, b8 = 0;
    std::uint16_t a2 = 0, b2 = 0;
    std::memcpy(&a8, a.data(), 8);
    std::memcpy(&b8, b.data(), 8);
    std::memcpy(&a2, a.data() + 8, 2);
    std::memcpy(&b2, b.data() + 8, 2);
    if constexpr (std::endian::native == std::endian::little) {
        a8 = __builtin_bswap64(a8);
        b8 = __builtin_bswap64(b8);
        a2 = __builtin_bswap16(a2);
        b2 = __builtin_bswap16(b2);
    }
    return a8 != b8 ? a8 < b8 : a2 < b2;
}

// The entries of a rate history by their day text (stable: equal days keep
// their order). A history is short, so an insertion sort on the stack does.
class DayOrder {
public:
    explicit DayOrder(const std::vector<RateChange>& rates) {
        const RateChange** sorted = stack_.data();
        if (rates.size() > stack_.size()) {
            heap_.resize(rates.size());
            sorted = heap_.data();
        }
        for (std::size_t k = 0; k < rates.size(); ++k) {
            std::size_t j = k;
            while (j > 0 && textBefore(rates[k].from, sorted[j - 1]->from)) {
                sorted[j] = sorted[j - 1];
                --j;
            }
            sorted[j] = &rates[k];
        }
        sorted_ = sorted;
    }
    DayOrder(const DayOrder&) = delete;
    DayOrder& operator=(const DayOrder&) = delete;

    // The k-th entry by day.
    const RateChange& operator[](std::size_t k) const { return *sorted_[k]; }

private:
    std::array<const RateChange*, 16> stack_;  // filled in the constructor
    std::vector<const RateChange*> heap_;
    const RateChange* const* sorted_ = nullptr;
};

// The rate histories lie apart from the incomes: a pass over many incomes
// asks for the one a few incomes after income i (or, without one, for that
// income's own fields) while it reads income i.
inline void askForRatesAhead(const std::vector<Income>& incomes, std::size_t i) {
    if (i + 4 >= incomes.size()) return;
    const auto& rates = incomes[i + 4].rates;
    __builtin_prefetch(rates ? static_cast<const void*>(rates->data())
                             : static_cast<const void*>(&rates));
}

// Calls emit(from, to, mrr) for every rate period of the income, in order,
// without building a list: the timeline reads every income on every call.
template <class Emit>
void forEachRatePeriod(const DateReader& dates, const Income& income, TimeMs start, Emit&& emit) {
    if (std::isnan(start)) return;  // no readable start: the income has no life span
    const TimeMs until = fieldTime(dates, income.until);
    const TimeMs end = std::isnan(until) ? kInfinity : until;
    if (end <= start) return;

    if (!income.rates || income.rates->empty()) {
        emit(start, end, income.amount * cadenceFactor(income.cadence));
        return;
    }
    const std::vector<RateChange>& rates = *income.rates;
    const DayOrder order(rates);

    // Each entry's rate holds from its day (the first from the start) until
    // the next readable day; a later entry whose day cannot be read marks no
    // change.
    TimeMs from = start;
    double mrr = order[0].amount * cadenceFactor(order[0].cadence);
    bool first = true;
    const auto close = [&](TimeMs nextFrom) {
        const TimeMs begin = first ? start : std::max(start, from);
        const TimeMs finish = std::min(end, nextFrom);
        if (finish > begin) emit(begin, finish, mrr);
    };
    for (std::size_t k = 1; k < rates.size(); ++k) {
        const TimeMs next = dates.time(order[k].from);
        if (std::isnan(next)) continue;
        close(next);
        first = false;
        from = next;
        mrr = order[k].amount * cadenceFactor(order[k].cadence);
    }
    const TimeMs begin = first ? start : std::max(start, from);
    if (end > begin) emit(begin, end, mrr);
}

}  // namespace

namespace {

bool endedBy(const DateReader& dates, const Income& income, TimeMs now) {
    const auto until = readField(dates, income.until);
    return until && *until <= now;
}

bool notStartedBy(const DateReader& dates, const Income& income, TimeMs now) {
    const auto since = readField(dates, income.since);
    return since && *since > now;
}

// The entry of the rate history in force at `now`. The entries in day order
// (as the rate periods take them): the first counts from the income's start,
// each later one with a readable day from that day on.
std::optional<std::size_t> rateInForce(const DateReader& dates, const Income& income, TimeMs now) {
    if (!income.rates || income.rates->empty()) return std::nullopt;
    const std::vector<RateChange>& rates = *income.rates;
    const DayOrder order(rates);
    const RateChange* current = &order[0];
    for (std::size_t k = 1; k < rates.size(); ++k) {
        const auto from = dates.read(order[k].from);
        if (from && *from <= now) current = &order[k];
    }
    return static_cast<std::size_t>(current - rates.data());
}

double mrrAt(const DateReader& dates, const Income& income, TimeMs now) {
    if (!income.active || endedBy(dates, income, now) || notStartedBy(dates, income, now)) return 0;
    // With a rate history, the rate in force now: a change dated later
    // counts only from its day on.
    if (auto k = rateInForce(dates, income, now)) {
        const RateChange& rate = (*income.rates)[*k];
        return rate.amount * cadenceFactor(rate.cadence);
    }
    return income.amount * cadenceFactor(income.cadence);
}

}  // namespace

std::optional<TimeMs> incomeStart(const Income& income) { return readStart(DateReader(), income); }

bool isEnded(const Income& income, TimeMs now) { return endedBy(DateReader(), income, now); }

bool isNotStarted(const Income& income, TimeMs now) {
    return notStartedBy(DateReader(), income, now);
}

std::optional<std::size_t> currentRateIndex(const Income& income, TimeMs now) {
    return rateInForce(DateReader(), income, now);
}

double incomeMrr(const Income& income, TimeMs now) { return mrrAt(DateReader(), income, now); }

double totalMrr(const std::vector<Income>& incomes, TimeMs now) {
    const DateReader dates;
    double sum = 0;
    for (std::size_t i = 0; i < incomes.size(); ++i) {
        askForRatesAhead(incomes, i);
        sum += mrrAt(dates, incomes[i], now);
    }
    return sum;
}

std::vector<RatePeriod> ratePeriods(const Income& income) {
    std::vector<RatePeriod> periods;
    const DateReader dates;
    forEachRatePeriod(dates, income, startTime(dates, income),
                      [&periods](TimeMs from, TimeMs to, double mrr) {
                          periods.push_back(RatePeriod{from, to, mrr});
                      });
    return periods;
}

double earnedInWindow(const Income& income, const TimeWindow& window, TimeMs now) {
    if (!income.active || std::isnan(now)) return 0;
    double sum = 0;
    for (const RatePeriod& p : ratePeriods(income)) {
        const TimeMs begin = std::max(window.start, p.from);
        const TimeMs finish = std::min({window.end, p.to, now});
        if (finish > begin) sum += p.mrr * (finish - begin) / averageMonthMs;
    }
    return sum;
}

double earnedAllTime(const Income& income, TimeMs now) {
    return earnedInWindow(income, TimeWindow{-kInfinity, kInfinity}, now);
}

double totalEarnedInWindow(const std::vector<Income>& incomes, const TimeWindow& window,
                           TimeMs now) {
    double sum = 0;
    for (const Income& income : incomes) sum += earnedInWindow(income, window, now);
    return sum;
}

double totalEarnedAllTime(const std::vector<Income>& incomes, TimeMs now) {
    double sum = 0;
    for (const Income& income : incomes) sum += earnedAllTime(income, now);
    return sum;
}

double sumPayments(const std::vector<Payment>& payments) {
    double sum = 0;
    for (const Payment& p : payments) sum += p.amount;
    return sum;
}

double paymentsThisYear(const std::vector<Payment>& payments, TimeMs now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", localDate(now).year);
    const std::string_view prefix(year);
    double sum = 0;
    for (const Payment& p : payments) {
        if (std::string_view(p.date).substr(0, prefix.size()) == prefix) sum += p.amount;
    }
    return sum;
}

bool isDateInWindow(std::string_view date, const TimeWindow& window) {
    const auto t = parseDate(date);
    return t && *t >= window.start && *t < window.end;
}

double paymentsInWindow(const std::vector<Payment>& payments, const TimeWindow& window) {
    const DateReader dates;
    double sum = 0;
    for (const Payment& p : payments) {
        const auto t = dates.read(p.date);
        if (t && *t >= window.start && *t < window.end) sum += p.amount;
    }
    return sum;
}

SummerWindow summerWindow(TimeMs now) {
    const LocalDate today = localDate(now);
    const int year = today.month >= 6 ? today.year : today.year - 1;
    SummerWindow w;
    w.start = localMidnight(year, 6, 1);
    w.end = localMidnight(year, 9, 1);
    w.year = year;
    return w;
}

namespace detail {

namespace {

// A key whose unsigned order is the order of the times (-0 as +0).
std::uint64_t timeKey(TimeMs t) {
    const auto bits = std::bit_cast<std::uint64_t>(t + 0.0);
    return bits & (std::uint64_t{1} << 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

bool earlierKey(const MrrEvent& a, const MrrEvent& b) { return timeKey(a.t) < timeKey(b.t); }

// Stable insertion sort, giving up once it has moved more than `budget`
// events: returns whether the events are sorted (else they are left partly
// sorted, equal times still in their order). Linear on events that are in
// order but for short local jumbles, however many.
bool insertionSort(MrrEvent* first, MrrEvent* last, std::size_t budget) {
    for (MrrEvent* i = first + (first != last); i < last; ++i) {
        if (!(i->t < (i - 1)->t)) continue;
        const MrrEvent e = *i;
        MrrEvent* j = i;
        for (; j != first && e.t < (j - 1)->t; --j) *j = *(j - 1);
        *j = e;
        const auto moved = static_cast<std::size_t>(i - j);
        if (moved > budget) return false;
        budget -= moved;
    }
    return true;
}

// The range of the times, whether they are in order already and whether
// every one is finite.
struct Scan {
    TimeMs lo, hi;
    bool ordered, finite;
};

// Not inlined into its caller, where the compiler would keep the bounds in
// memory.
[[gnu::noinline]] Scan scan(const MrrEvents& events) {
    Scan s{events[0].t, events[0].t, true, std::isfinite(events[0].t)};
    TimeMs previous = s.lo;
    for (std::size_t i = 1; i < events.size(); ++i) {
        const TimeMs t = events[i].t;
        s.ordered &= !(t < previous);
        s.finite &= std::isfinite(t);
        s.lo = t < s.lo ? t : s.lo;
        s.hi = t > s.hi ? t : s.hi;
        previous = t;
    }
    return s;
}

// sortByTime, given the events' range when it is known already.
void sortScanned(MrrEvents& events, std::optional<Scan> known);

}  // namespace

void sortByTime(MrrEvents& events) { sortScanned(events, std::nullopt); }

namespace {

// Orders the events by time, equal times keeping their order. The times are
// spread over a known range, so a stable pass deals them into about one
// bucket per event by their place in that range (a later bucket never holds
// an earlier time), which leaves only short local jumbles for an insertion
// sort to finish. Times crowded into few buckets make the insertion sort give
// up early and a merge sort finish instead: O(n log n) at worst, near O(n) as
// a rule.
void sortScanned(MrrEvents& events, std::optional<Scan> known) {
    const std::size_t n = events.size();
    const std::size_t budget = 4 * n + 16;
    if (n <= 16) {
        if (!insertionSort(events.data(), events.data() + n, budget)) {
            std::stable_sort(events.begin(), events.end(), earlierKey);
        }
        return;
    }
    const auto [lo, hi, ordered, finite] = known ? *known : scan(events);
    const double span = hi - lo;
    if (!finite || !(span < kInfinity) || n > std::numeric_limits<std::uint32_t>::max()) {
        // Not a finite range (never so for times read from dates).
        std::stable_sort(events.begin(), events.end(), earlierKey);
        return;
    }
    if (ordered || !(span > 0)) return;  // in order, or all at one time
    // (t - lo) * scale does not decrease as t grows, so neither does the bucket.
    const std::size_t buckets = n;
    const double scale = static_cast<double>(buckets - 1) / span;
    Buffer<std::uint32_t> bucket(n);
    // starts[b + 1] counts bucket b, then (summed) starts[b] is where bucket b
    // begins and, once dealt, where bucket b - 1 ends.
    std::vector<std::uint32_t> starts(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = std::min(static_cast<std::size_t>((events[i].t - lo) * scale), buckets - 1);
        bucket[i] = static_cast<std::uint32_t>(b);
        ++starts[b + 1];
    }
    for (std::size_t b = 1; b <= buckets; ++b) starts[b] += starts[b - 1];
    MrrEvents dealt(n);
    for (std::size_t i = 0; i < n; ++i) dealt[starts[bucket[i]]++] = events[i];
    if (!insertionSort(dealt.data(), dealt.data() + n, budget)) {
        std::stable_sort(dealt.begin(), dealt.end(), earlierKey);
    }
    events.swap(dealt);
}

}  // namespace

MrrEvents mrrEvents(const std::vector<Income>& incomes, TimeMs* earliestStart) {
    const auto hasHistory = [](const Income& income) {
        return income.rates && !income.rates->empty();
    };
    // Room for two events per income, or per entry of its rate history.
    std::size_t capacity = 0;
    for (const Income& income : incomes)
        capacity += 2 * (hasHistory(income) ? income.rates->size() : 1);
    MrrEvents events(capacity);
    MrrEvent* out = events.data();
    // The range of the times kept, for the sort. Every time read from a date is
    // finite, so only the bounds need checking.
    TimeMs lo = kInfinity, hi = -kInfinity, earliest = kInfinity;
    const DateReader dates;
    for (std::size_t i = 0; i < incomes.size(); ++i) {
        const Income& income = incomes[i];
        askForRatesAhead(incomes, i);
        const TimeMs start = startTime(dates, income);
        earliest = income.active && start < earliest ? start : earliest;  // NaN: no start
        if (hasHistory(income)) {
            if (!income.active) continue;
            forEachRatePeriod(dates, income, start, [&](TimeMs from, TimeMs to, double mrr) {
                *out++ = {from, mrr};
                lo = std::min(lo, from);
                hi = std::max(hi, from);
                if (std::isfinite(to)) {
                    *out++ = {to, -mrr};
                    hi = std::max(hi, to);
                }
            });
            continue;
        }
        // One rate for the whole life span, as forEachRatePeriod has it. Paused,
        // ended and open incomes come in no particular order, so both events
        // are written whatever the income, and kept by moving past those that
        // count rather than by branching.
        const TimeMs until = fieldTime(dates, income.until);
        const TimeMs end = std::isnan(until) ? kInfinity : until;
        const double mrr = income.amount * cadenceFactor(income.cadence);
        const bool lives = income.active & (end > start);  // false for a NaN start
        const bool ends = std::isfinite(end);
        out[0] = {start, mrr};
        out[1] = {end, -mrr};
        out += static_cast<std::size_t>(lives) * (ends ? 2 : 1);
        lo = lives && start < lo ? start : lo;
        hi = lives && ends && end > hi ? end : hi;
        hi = lives && start > hi ? start : hi;
    }
    if (earliestStart != nullptr) *earliestStart = earliest;
    events.resize(static_cast<std::size_t>(out - events.data()));
    const bool finite = std::isfinite(lo) && std::isfinite(hi);
    sortScanned(events,
                events.empty() ? std::nullopt : std::optional<Scan>(Scan{lo, hi, false, finite}));
    return events;
}

}  // namespace detail

std::vector<MrrPoint> mrrTimeline(const std::vector<Income>& incomes) {
    detail::MrrEvents events = detail::mrrEvents(incomes);
    // One point per time: an event at the time of the event before it
    // updates the point that event made instead of adding one. Gathered in
    // place in the events (a point is never written past the event being
    // read), without branches on the data (equal times come at random), and
    // with nothing carried from one event to the next but registers: the
    // sum, the count, the time before and the point's time (kept as bits:
    // the time of its first event, which an equal later time may not match
    // in the sign of a zero). The
    // floating-point residue left once every income has ended is cleared from
    // each point as it is written; the sum goes on from the exact value.
    detail::MrrEvent* out = events.data();
    std::size_t count = 0;
    double sum = 0;
    std::uint64_t pointBits = 0;
    TimeMs previous = NAN;  // equal to no time
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TimeMs t = events[i].t;
        sum += events[i].change;
        const bool same = t == previous;
        previous = t;
        const std::uint64_t keep = std::uint64_t{0} - static_cast<std::uint64_t>(same);
        pointBits = (pointBits & keep) | (std::bit_cast<std::uint64_t>(t) & ~keep);
        count -= static_cast<std::size_t>(same);
        out[count] = {std::bit_cast<TimeMs>(pointBits), std::fabs(sum) < 0.005 ? 0.0 : sum};
        ++count;
    }
    std::vector<MrrPoint> points(count);
    for (std::size_t i = 0; i < count; ++i) points[i] = {out[i].t, out[i].change};
    return points;
}

namespace {

// Index of the first point that does not qualify (t before, or at or before,
// `time`). The timeline is ordered by time, so a binary search finds the same
// point as a scan from the start would.
template <class Qualifies>
std::size_t firstNotQualifying(const std::vector<MrrPoint>& timeline, Qualifies qualifies) {
    std::size_t lo = 0, hi = timeline.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (qualifies(timeline[mid])) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

double mrrBefore(const std::vector<MrrPoint>& timeline, TimeMs time) {
    const std::size_t i =
        firstNotQualifying(timeline, [time](const MrrPoint& p) { return p.t < time; });
    return i == 0 ? 0 : timeline[i - 1].mrr;
}

double mrrAtOrBefore(const std::vector<MrrPoint>& timeline, TimeMs time) {
    const std::size_t i =
        firstNotQualifying(timeline, [time](const MrrPoint& p) { return p.t <= time; });
    return i == 0 ? 0 : timeline[i - 1].mrr;
}

double metricValue(double mrr, std::string_view metric) { return metric == "arr" ? mrr * 12 : mrr; }

double goalProgress(const Goal& goal, double mrr) {
    if (!(goal.target > 0)) return 0;  // also a NaN target
    return std::min(1.0, metricValue(mrr, goal.metric) / goal.target);
}

// ---- rate history ------------------------------------------------------

void recordRateChange(Income& income, const std::string& fromDay, double amount,
                      const std::string& cadence) {
    std::vector<RateChange> rates;
    if (income.rates && !income.rates->empty()) {
        for (const RateChange& r : *income.rates) {
            if (r.from != fromDay) rates.push_back(r);
        }
    } else {
        RateChange first;
        if (income.since && !income.since->empty()) {
            first.from = *income.since;
        } else {
            first.from = income.createdAt.substr(0, 10);  // its UTC date
        }
        first.amount = income.amount;
        first.cadence = income.cadence;
        rates.push_back(std::move(first));
    }
    RateChange next;
    next.from = fromDay;
    next.amount = amount;
    next.cadence = cadence;
    rates.push_back(std::move(next));
    std::stable_sort(rates.begin(), rates.end(),
                     [](const RateChange& a, const RateChange& b) { return a.from < b.from; });
    income.rates = std::move(rates);
    income.amount = amount;
    income.cadence = cadence;
}

}  // namespace brightfold
