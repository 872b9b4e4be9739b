/*
 * Turns incomes into an MRR chart as JSON that is ready to draw. chartView picks the timeframe,
 * has chartModel sample the timeline and choose the scale, then places samples, ticks and date
 * labels in pixels if the width is known. The last sample and the badge's change both come from
 * the same current MRR, so the end of the line and the badge agree. With no timeline the model
 * stays null.
 */
#include "app/views/chart_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

constexpr double kHourMs = 3'600'000;
constexpr double kTwoDaysMs = 172'800'000;
constexpr double kTopMargin = 18;
constexpr double kBottomMargin = 22;
// Leaves 8% above the highest value before the scale is rounded up.
constexpr double kHeadroom = 1.08;
// A bound on the number of grid lines, so absurd amounts cannot loop long.
constexpr int kMaxTicks = 64;

// Halves go upwards for negative numbers too: 2.5 gives 3 and -2.5 gives -2, where std::round
// would give -3.
double roundHalfUpNum(double v) { return std::floor(v + 0.5); }

std::string oneDecimal(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    // A small negative such as -0.04 prints as "-0.0", which is turned into plain zero.
    if (s == "-0.0") s = "0.0";
    return s;
}

}  // namespace

// The key selects a frame, and a span of 0 means the whole timeline. Keep the "3m" entry, since
// chartView dereferences its lookup as the fallback.
const std::vector<ChartTimeframe>& chartTimeframes() {
    static const std::vector<ChartTimeframe> frames = {
        {"1w", "1W", "past week", 604'800'000.0},
        {"1m", "1M", "past month", 2'592'000'000.0},
        {"3m", "3M", "past 3 months", 7'862'400'000.0},
        {"1y", "1Y", "past year", 31'536'000'000.0},
        {"all", "All", "all time", 0.0},
    };
    return frames;
}

std::optional<ChartTimeframe> findTimeframe(std::string_view key) {
    for (const ChartTimeframe& f : chartTimeframes())
        if (f.key == key) return f;
    return std::nullopt;
}

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: for 360, p is 100 and r is 3.6, which
// gives 500. Zero, negative, NaN and infinite input give 1, so the step can always be divided by.
double niceStep(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 1;
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double r = x / p;
    if (r <= 1) return p;
    if (r <= 2) return 2 * p;
    if (r <= 2.5) return 2.5 * p;
    if (r <= 5) return 5 * p;
    return 10 * p;
}

std::optional<ChartModel> chartModel(const std::vector<Income>& incomes, double currentMrr,
                                     const ChartTimeframe& timeframe, TimeMs now) {
    const std::vector<MrrPoint> timeline = mrrTimeline(incomes);
    if (timeline.empty()) return std::nullopt;

    ChartModel m;
    m.t1 = now;
    // The chart never starts before the first timeline point: with ten days of data, "3m" covers
    // ten days.
    m.t0 = timeframe.spanMs > 0 ? std::max(now - timeframe.spanMs, timeline.front().t) : timeline.front().t;
    // Keeps the span at an hour or more, also when the first point is at or after now, because
    // chartView divides by it.
    if (m.t1 - m.t0 < kHourMs) m.t0 = m.t1 - kHourMs;

    // One forward sweep: sample times only grow, so the timeline cursor only advances.
    m.samples.reserve(kChartSamples);
    std::size_t next = 0;
    double value = 0;
    for (int i = 0; i < kChartSamples; ++i) {
        // Dividing by one less than the count puts the first sample at t0 and the last at now.
        const TimeMs t = m.t0 + (m.t1 - m.t0) * i / (kChartSamples - 1);
        while (next < timeline.size() && timeline[next].t <= t) value = timeline[next++].mrr;
        m.samples.push_back({t, value});
    }
    // The caller's total replaces the swept value, so the line ends at the figure shown as
    // current.
    m.samples.back().value = currentMrr;

    // Starting at 1 keeps the scale above zero when all samples are 0.
    double max = 1;
    for (const ChartSample& s : m.samples)
        if (s.value > max) max = s.value;
    m.step = niceStep(max * kHeadroom / 3);
    // For a maximum of 1000 the step is 500 and 1080 / 500 rounds up to 3, so top is 1500 with
    // ticks at 0, 500, 1000 and 1500.
    m.top = std::max(m.step, std::ceil(max * kHeadroom / m.step) * m.step);
    if (std::isfinite(m.top)) {
        double tick = 0;
        // The half step of slack keeps the top tick when repeated addition lands slightly above
        // m.top.
        for (int n = 0; n < kMaxTicks && tick <= m.top + m.step / 2; ++n, tick += m.step) m.yTicks.push_back(tick);
    } else {
        m.yTicks.push_back(0);
    }

    const double first = m.samples.front().value;
    m.delta = currentMrr - first;
    // From 200 to 250 is 25 percent. A start below 1 gives no percentage, which avoids dividing by
    // zero and huge figures.
    if (first >= 1) m.pct = roundHalfUpNum(m.delta / first * 100);
    m.shortSpan = (m.t1 - m.t0) < kTwoDaysMs;
    return m;
}

std::string timeOfDay(TimeMs t) {
    const LocalDateTime parts = localParts(t);
    // Hour 0 and hour 12 both show as 12, and 13 as 1, so 13:07 reads "1:07 PM".
    const int hour12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", hour12, parts.minute, parts.hour < 12 ? "AM" : "PM");
    return buf;
}

Json chartBadge(const ChartModel& model, std::string_view timeframeName, std::string_view currency) {
    const std::string name(timeframeName);
    // Written as a negation so that a NaN delta also counts as no change, along with anything
    // under 1 either way.
    if (!(std::fabs(model.delta) >= 1)) {
        return Json{{"tone", "flat"}, {"text", "No change"}, {"name", name}, {"full", "No change " + name}};
    }
    const bool up = model.delta > 0;
    // The sign is part of the prefix, so the amount is formatted from its absolute value.
    std::string text = std::string(up ? "▲ +" : "▼ \u2212") + formatMoney(std::fabs(model.delta), currency);
    if (model.pct) text += " (" + std::string(*model.pct > 0 ? "+" : "") + numberText(*model.pct) + "%)";
    return Json{{"tone", up ? "up" : "down"}, {"text", text}, {"name", name}, {"full", text + " " + name}};
}

Json chartView(const DataDocument& doc, std::string_view timeframeKey, double width, double height,
               TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const ChartTimeframe frame = findTimeframe(timeframeKey).value_or(*findTimeframe("3m"));
    const double currentMrr = totalMrr(doc.incomes, now);
    const std::optional<ChartModel> model = chartModel(doc.incomes, currentMrr, frame, now);
    // Without a usable width the model still carries values and texts, but no coordinates and a
    // null geometry.
    const bool measured = width > 0 && std::isfinite(width);

    Json tabs = Json::array();
    for (const ChartTimeframe& f : chartTimeframes())
        tabs.push_back({{"key", f.key}, {"label", f.label}, {"selected", f.key == frame.key}});

    Json view = {
        {"title", "MRR over time"},
        {"tabsLabel", "Chart timeframe"},
        {"tabs", tabs},
        {"timeframe", frame.key},
        {"empty", model && measured ? Json(nullptr) : Json("Add an income to see MRR over time")},
        {"badge", model && measured ? chartBadge(*model, frame.name, currency) : Json(nullptr)},
        {"ariaLabel", "MRR " + std::string(frame.name) + ", currently " + formatMoney(currentMrr, currency)},
        {"model", nullptr},
    };
    if (!model) return view;
    const ChartModel& m = *model;

    const double H = std::isfinite(height) && height > 0 ? height : 240;
    const double W = measured ? width : 0;
    // Leaves one pixel free on each side, and never falls below 1 in a very narrow view.
    const double w = std::max(1.0, W - 2);
    const double h = H - kTopMargin - kBottomMargin;
    const double baseline = kTopMargin + h;
    const double span = m.t1 - m.t0;
    // With W = 602, w is 600 and the middle of the span falls at 301.
    const auto xOf = [&](TimeMs t) { return 1 + (t - m.t0) / span * w; };
    // Larger values lie higher: with H = 240, h is 200, so half of m.top falls at 18 + 100 = 118.
    const auto yOf = [&](double v) { return kTopMargin + h * (1 - v / m.top); };

    Json samples = Json::array();
    std::string line;
    for (const ChartSample& s : m.samples) {
        std::string when = formatMonthDay(timestampString(s.t));
        if (m.shortSpan) when += ", " + timeOfDay(s.t);
        Json sample = {{"t", s.t}, {"value", s.value}, {"money", formatMoney(s.value, currency)}, {"when", when}};
        if (measured) {
            const double x = xOf(s.t), y = yOf(s.value);
            sample["x"] = x;
            sample["y"] = y;
            // Starts 60 left of the point but stays inside the view: at W = 602 a point at 601
            // gives 470, not 541. The outer max wins when W is under 132.
            sample["tipLeft"] = std::max(0.0, std::min(x - 60, W - 132));
            sample["tipTop"] = std::max(0.0, y - 62);
            // The first point moves the pen and the later ones draw to it, building one path.
            line += (line.empty() ? "M" : "L") + oneDecimal(x) + "," + oneDecimal(y);
        }
        samples.push_back(std::move(sample));
    }

    Json ticks = Json::array();
    for (double tick : m.yTicks) {
        Json t = {{"value", tick}, {"label", formatMoneyCompact(tick, currency)}, {"zero", tick == 0}};
        if (measured) t["y"] = yOf(tick);
        ticks.push_back(std::move(t));
    }

    Json labels = Json::array();
    const double fractions[4] = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
    // The outer labels are anchored at their own edge so their text runs inwards.
    const char* anchors[4] = {"start", "middle", "middle", "end"};
    for (int i = 0; i < 4; ++i) {
        const TimeMs t = m.t0 + span * fractions[i];
        std::string text;
        if (i == 3)
            text = m.shortSpan ? "Now" : "Today";
        else
            text = m.shortSpan ? timeOfDay(t) : formatMonthDay(timestampString(t));
        Json label = {{"text", text}, {"anchor", anchors[i]}};
        if (measured) {
            label["x"] = xOf(t);
            label["y"] = H - 5;
        }
        labels.push_back(std::move(label));
    }

    Json geometry = nullptr;
    if (measured) {
        const double xFirst = xOf(m.samples.front().t), xLast = xOf(m.samples.back().t);
        // The area is the line carried down to the baseline under its last point, back to below
        // the first and closed.
        geometry = {{"width", W},
                    {"height", H},
                    {"plotWidth", w},
                    {"plotHeight", h},
                    {"top", kTopMargin},
                    {"baseline", baseline},
                    {"gridX1", 1},
                    {"gridX2", W - 1},
                    {"line", line},
                    {"area", line + "L" + oneDecimal(xLast) + "," + oneDecimal(baseline) + "L" +
                                 oneDecimal(xFirst) + "," + oneDecimal(baseline) + "Z"}};
    }

    view["model"] = {{"t0", m.t0},
                     {"t1", m.t1},
                     {"shortSpan", m.shortSpan},
                     {"top", m.top},
                     {"step", m.step},
                     {"delta", m.delta},
                     {"pct", m.pct ? Json(*m.pct) : Json(nullptr)},
                     {"samples", samples},
                     {"yTicks", ticks},
                     {"dateLabels", labels},
                     {"geometry", geometry}};
    return view;
}

}  // namespace brightfold
