// The MRR chart's model: 90 samples of the MRR timeline over the chosen
// timeframe, the y scale, the change badge, the date labels and, once the box
// width is known, every coordinate the page draws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document.hpp"
#include "core/json.hpp"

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

// The change badge over the timeframe: {"tone","text","name","full"}.
Json chartBadge(const ChartModel& model, std::string_view timeframeName, std::string_view currency);

// The whole chart view for the page. width 0 means not measured yet.
Json chartView(const DataDocument& doc, std::string_view timeframeKey, double width, double height,
               TimeMs now);

}  // namespace brightfold
