// The MRR chart's model: 90 samples of the MRR timeline over the chosen
// timeframe, the y scale, the change badge, the date labels and, once the box
// width is known, every coordinate the page draws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contract.hpp"
#include "app/kit/view_common.hpp"
#include "core/document.hpp"

namespace brightfold {

struct ChartTimeframe {
    std::string_view key;    // "1w", "1m", "3m", "1y", "all"
    std::string_view label;  // "1W" ...
    std::string_view name;   // "past week" ...
    double spanMs;           // 0 for "all"
};

// The five timeframes in tab order.
const std::vector<ChartTimeframe>& chartTimeframes();
// The timeframe with this key; nullopt for an unknown key.
std::optional<ChartTimeframe> findTimeframe(std::string_view key);

inline constexpr int kChartSamples = 90;

struct ChartSample {
    TimeMs t = 0;
    double value = 0;
};

struct ChartModel {
    TimeMs t0 = 0, t1 = 0;
    std::vector<ChartSample> samples;  // exactly kChartSamples
    double step = 1;
    double top = 1;
    std::vector<double> yTicks;
    double delta = 0;
    std::optional<double> pct;
    bool shortSpan = false;
};

// A round axis step near x: 1, 2, 2.5, 5 or 10 times a power of ten.
double niceStep(double x);

// The chart model, or none when the incomes give an empty MRR timeline.
std::optional<ChartModel> chartModel(const std::vector<Income>& incomes, double currentMrr,
                                     const ChartTimeframe& timeframe, TimeMs now);

// The en-US time of day of an instant in the local zone: "3:05 PM".
std::string timeOfDay(TimeMs t);

// The `chart_view` arguments: the timeframe key and the measured box.
struct ChartArgs {
    std::string timeframe = "3m";
    double width = 0;  // 0: not measured yet
    double height = 240;
};
BF_CONTRACT(ChartArgs, timeframe, width, height)

enum class TimeframeKey { week, month, quarter, year, all };
BF_ENUM(TimeframeKey, (week, "1w"), (month, "1m"), (quarter, "3m"), (year, "1y"), (all, "all"))

struct ChartTab {
    TimeframeKey key = TimeframeKey::quarter;
    std::string label;
    bool selected = false;
};
BF_CONTRACT(ChartTab, key, label, selected)

// The change over the timeframe: "▲ +$400 (+12%)", "past 3 months".
struct ChartBadge {
    Trend tone = Trend::flat;
    std::string text;
    std::string name;
    std::string full;
};
BF_CONTRACT(ChartBadge, tone, text, name, full)

// One sample as drawn; the coordinates are null until the box is measured.
struct ChartPoint {
    TimeMs t = 0;
    double value = 0;
    std::string money;
    std::string when;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> tipLeft;
    std::optional<double> tipTop;
};
BF_CONTRACT(ChartPoint, t, value, money, when, x, y, tipLeft, tipTop)

struct ChartTick {
    double value = 0;
    std::string label;
    bool zero = false;
    std::optional<double> y;
};
BF_CONTRACT(ChartTick, value, label, zero, y)

enum class TextAnchor { start, middle, end };
BF_ENUM(TextAnchor, (start, "start"), (middle, "middle"), (end, "end"))

struct ChartDateLabel {
    std::string text;
    TextAnchor anchor = TextAnchor::middle;
    std::optional<double> x;
    std::optional<double> y;
};
BF_CONTRACT(ChartDateLabel, text, anchor, x, y)

// The measured box and the paths of the line and the area under it.
struct ChartGeometry {
    double width = 0;
    double height = 0;
    double plotWidth = 0;
    double plotHeight = 0;
    double top = 0;
    double baseline = 0;
    double gridX1 = 0;
    double gridX2 = 0;
    std::string line;
    std::string area;
};
BF_CONTRACT(ChartGeometry, width, height, plotWidth, plotHeight, top, baseline, gridX1, gridX2,
            line, area)

struct ChartPlot {
    TimeMs t0 = 0;
    TimeMs t1 = 0;
    bool shortSpan = false;
    double top = 1;
    double step = 1;
    double delta = 0;
    std::optional<double> pct;
    std::vector<ChartPoint> samples;
    std::vector<ChartTick> yTicks;
    std::vector<ChartDateLabel> dateLabels;
    std::optional<ChartGeometry> geometry;  // null until the box is measured
};
BF_CONTRACT(ChartPlot, t0, t1, shortSpan, top, step, delta, pct, samples, yTicks, dateLabels,
            geometry)

struct ChartView {
    std::string title;
    std::string tabsLabel;
    std::vector<ChartTab> tabs;
    std::string timeframe;
    std::optional<std::string> empty;  // the empty-state text
    std::optional<ChartBadge> badge;
    std::string ariaLabel;
    std::optional<ChartPlot> model;
};
BF_CONTRACT(ChartView, title, tabsLabel, tabs, timeframe, empty, badge, ariaLabel, model)

// The change badge over the timeframe.
ChartBadge chartBadge(const ChartModel& model, std::string_view timeframeName,
                      std::string_view currency);

// The whole chart view for the page. width 0 means not measured yet.
ChartView chartView(const DataDocument& doc, std::string_view timeframeKey, double width,
                    double height, TimeMs now);

}  // namespace brightfold
