/*
 * Turns the income list into the chart the page draws. chartModel works in time and money only: it
 * samples the MRR timeline, picks the y scale and measures the change. chartView then adds texts
 * and, when the width is known, maps those values to coordinates and path strings. Both use the
 * same current MRR, so the last point, the badge and the spoken label agree.
 */
#include "app/dashboard/chart_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dates.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

namespace brightfold {

namespace {

// The shortest time range shown; it keeps the span positive for the divisions in chartView.
constexpr double kHourMs = 3'600'000;
constexpr double kTwoDaysMs = 172'800'000;
constexpr double kTopMargin = 18;
constexpr double kBottomMargin = 22;
constexpr double kHeadroom = 1.08;
// A bound on the number of grid lines, so absurd amounts cannot loop long.
constexpr int kMaxTicks = 64;

// Halves go towards positive infinity: 12.5 gives 13 and -12.5 gives -12, where std::round would
// give -13.
double roundHalfUpNum(double v) { return std::floor(v + 0.5); }

std::string oneDecimal(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    // A small negative such as -0.04 prints as "-0.0"; drop the sign.
    if (s == "-0.0") s = "0.0";
    return s;
}

}  // namespace

// Each key here must also be a name in TimeframeKey, because chartView unwraps that lookup without
// a check, and "3m" must stay because it is the fallback. The spans are fixed lengths of 7, 30, 91
// and 365 days, not calendar months.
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

// Splits x into a power of ten and a factor from 1 up to 10, then rounds the factor up. For 360
// the power is 100 and the factor 3.6, so the step is 500. Zero, negative, NaN and infinite input
// give 1, so the step can be used as a divisor.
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
    // The range does not reach back before the first timeline point, so a young document gets a
    // shorter chart than its timeframe.
    m.t0 = timeframe.spanMs > 0 ? std::max(now - timeframe.spanMs, timeline.front().t)
                                : timeline.front().t;
    // Also covers a first point later than now, where the range would be negative.
    if (m.t1 - m.t0 < kHourMs) m.t0 = m.t1 - kHourMs;

    // One forward sweep: sample times only grow, so the timeline cursor only advances.
    m.samples.reserve(kChartSamples);
    // Relies on the timeline being in ascending time order. Samples before its first point stay at
    // 0.
    std::size_t next = 0;
    double value = 0;
    for (int i = 0; i < kChartSamples; ++i) {
        // Dividing by one less than the sample count puts the first sample on t0 and the last on
        // t1.
        const TimeMs t = m.t0 + (m.t1 - m.t0) * i / (kChartSamples - 1);
        while (next < timeline.size() && timeline[next].t <= t) value = timeline[next++].mrr;
        m.samples.push_back({t, value});
    }
    // Must come before the search for the maximum, so that the scale also covers the current
    // value.
    m.samples.back().value = currentMrr;

    // Starting at 1 keeps the scale above zero when every sample is 0.
    double max = 1;
    for (const ChartSample& s : m.samples)
        if (s.value > max) max = s.value;
    // Aims for about three steps with 8% headroom. A maximum of 1000 gives 1080 / 3 = 360, so the
    // step is 500, the top 1500 and the ticks 0, 500, 1000 and 1500.
    m.step = niceStep(max * kHeadroom / 3);
    m.top = std::max(m.step, std::ceil(max * kHeadroom / m.step) * m.step);
    if (std::isfinite(m.top)) {
        double tick = 0;
        // The extra half step keeps the top tick when repeated addition drifts slightly above
        // m.top.
        for (int n = 0; n < kMaxTicks && tick <= m.top + m.step / 2; ++n, tick += m.step)
            m.yTicks.push_back(tick);
    } else {
        m.yTicks.push_back(0);
    }

    const double first = m.samples.front().value;
    m.delta = currentMrr - first;
    // No percentage for a start below 1, which would divide by zero or give a huge figure. From
    // 400 to 450 is 12.5, shown as 13.
    if (first >= 1) m.pct = roundHalfUpNum(m.delta / first * 100);
    m.shortSpan = (m.t1 - m.t0) < kTwoDaysMs;
    return m;
}

std::string timeOfDay(TimeMs t) {
    const LocalDateTime parts = localParts(t);
    // Hours 0 and 12 both show as 12: 0:05 is "12:05 AM" and 13:05 is "1:05 PM".
    const int hour12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d %s", hour12, parts.minute,
                  parts.hour < 12 ? "AM" : "PM");
    return buf;
}

ChartBadge chartBadge(const ChartModel& model, std::string_view timeframeName,
                      std::string_view currency) {
    const std::string name(timeframeName);
    // Written as a negated comparison so that a NaN change also counts as no change.
    if (!(std::fabs(model.delta) >= 1))
        return ChartBadge{Trend::flat, "No change", name, "No change " + name};
    const bool up = model.delta > 0;
    // The sign is written here, so the amount is formatted from its absolute value.
    std::string text =
        std::string(up ? "▲ +" : "▼ \u2212") + formatMoney(std::fabs(model.delta), currency);
    if (model.pct)
        text += " (" + std::string(*model.pct > 0 ? "+" : "") + numberText(*model.pct) + "%)";
    return ChartBadge{up ? Trend::up : Trend::down, text, name, text + " " + name};
}

ChartView chartView(const DataDocument& doc, std::string_view timeframeKey, double width,
                    double height, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const ChartTimeframe frame = findTimeframe(timeframeKey).value_or(*findTimeframe("3m"));
    const double currentMrr = totalMrr(doc.incomes, now);
    const std::optional<ChartModel> model = chartModel(doc.incomes, currentMrr, frame, now);
    const bool measured = width > 0 && std::isfinite(width);

    ChartView view;
    view.title = "MRR over time";
    view.tabsLabel = "Chart timeframe";
    for (const ChartTimeframe& f : chartTimeframes())
        view.tabs.push_back(
            {enumFromName<TimeframeKey>(f.key).value(), std::string(f.label), f.key == frame.key});
    view.timeframe = std::string(frame.key);
    // The badge needs both a model and a measured width; until then the empty text is set, even if
    // a model exists.
    if (model && measured)
        view.badge = chartBadge(*model, frame.name, currency);
    else
        view.empty = "Add an income to see MRR over time";
    view.ariaLabel =
        "MRR " + std::string(frame.name) + ", currently " + formatMoney(currentMrr, currency);
    if (!model) return view;
    const ChartModel& m = *model;

    const double H = std::isfinite(height) && height > 0 ? height : 240;
    const double W = measured ? width : 0;
    // Leaves one unit free on each side: a width of 300 gives a plot from 1 to 299.
    const double w = std::max(1.0, W - 2);
    const double h = H - kTopMargin - kBottomMargin;
    const double baseline = kTopMargin + h;
    const double span = m.t1 - m.t0;
    const auto xOf = [&](TimeMs t) { return 1 + (t - m.t0) / span * w; };
    // y grows downwards, so 0 lies on the baseline and m.top at the top margin. With height 240
    // and top 1500, the value 750 lands at 18 + 200 * 0.5 = 118.
    const auto yOf = [&](double v) { return kTopMargin + h * (1 - v / m.top); };

    ChartPlot plot;
    plot.t0 = m.t0;
    plot.t1 = m.t1;
    plot.shortSpan = m.shortSpan;
    plot.top = m.top;
    plot.step = m.step;
    plot.delta = m.delta;
    plot.pct = m.pct;

    std::string line;
    for (const ChartSample& s : m.samples) {
        ChartPoint point;
        point.t = s.t;
        point.value = s.value;
        point.money = formatMoney(s.value, currency);
        point.when = formatMonthDay(timestampString(s.t));
        if (m.shortSpan) point.when += ", " + timeOfDay(s.t);
        if (measured) {
            const double x = xOf(s.t), y = yOf(s.value);
            point.x = x;
            point.y = y;
            // Starts the tip 60 left of the point and keeps it within the box. At width 300 a
            // point at x 290 gives min(230, 168) = 168. The outer max wins in a box narrower than
            // 132, giving 0.
            point.tipLeft = std::max(0.0, std::min(x - 60, W - 132));
            point.tipTop = std::max(0.0, y - 62);
            line += (line.empty() ? "M" : "L") + oneDecimal(x) + "," + oneDecimal(y);
        }
        plot.samples.push_back(std::move(point));
    }

    for (double tick : m.yTicks) {
        // The exact comparison with 0 works because the first tick is a literal 0, not a computed
        // sum.
        ChartTick t{tick, formatMoneyCompact(tick, currency), tick == 0, std::nullopt};
        if (measured) t.y = yOf(tick);
        plot.yTicks.push_back(std::move(t));
    }

    const double fractions[4] = {0.0, 1.0 / 3, 2.0 / 3, 1.0};
    // The outer labels are anchored at their own edge so that their text runs inwards.
    const TextAnchor anchors[4] = {TextAnchor::start, TextAnchor::middle, TextAnchor::middle,
                                   TextAnchor::end};
    for (int i = 0; i < 4; ++i) {
        const TimeMs t = m.t0 + span * fractions[i];
        ChartDateLabel label;
        if (i == 3)
            label.text = m.shortSpan ? "Now" : "Today";
        else
            label.text = m.shortSpan ? timeOfDay(t) : formatMonthDay(timestampString(t));
        label.anchor = anchors[i];
        if (measured) {
            label.x = xOf(t);
            label.y = H - 5;
        }
        plot.dateLabels.push_back(std::move(label));
    }

    if (measured) {
        const double xFirst = xOf(m.samples.front().t), xLast = xOf(m.samples.back().t);
        // Filled by position, so the order must match the fields of ChartGeometry; swapped doubles
        // would still compile. The area reuses the line, drops to the baseline below the last
        // sample, runs back under the first and closes.
        plot.geometry =
            ChartGeometry{W,
                          H,
                          w,
                          h,
                          kTopMargin,
                          baseline,
                          1,
                          W - 1,
                          line,
                          line + "L" + oneDecimal(xLast) + "," + oneDecimal(baseline) + "L" +
                              oneDecimal(xFirst) + "," + oneDecimal(baseline) + "Z"};
    }
    view.model = std::move(plot);
    return view;
}

}  // namespace brightfold
