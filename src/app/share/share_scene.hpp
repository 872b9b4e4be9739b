// What the share card shows, worked out from the document at one instant:
// every text already formatted and every chart sample in place. The renderer
// only draws a scene, so a scene can be drawn away from the main loop while
// the document goes on changing.
#pragma once

#include <string>
#include <vector>

#include "app/share/share_options.hpp"
#include "core/document.hpp"

namespace brightfold {

// Layout units of the card; the image is drawn at twice this size.
inline constexpr double kShareCardWidth = 1200;
inline constexpr double kShareCardHeight = 630;
inline constexpr double kShareCardScale = 2;
inline constexpr int kShareMeterSegments = 16;
inline constexpr int kShareChartSamples = 140;
inline constexpr double kShareChartBottom = 548;

enum class ShareTone { up, down, flat };

struct ShareCardScene {
    bool dark = false;
    std::string date;     // "Mar 5, 2025"
    std::string label;    // "MONTHLY RECURRING REVENUE", "PROGRESS TO GOAL", ...
    std::string bigText;  // "$4,300", "64%", "+150%", "—"
    bool showChange = false;
    std::string changeText;  // "▲ +$120 this month", "No change this month"
    ShareTone changeTone = ShareTone::flat;
    bool goalShown = false;
    bool goalReached = false;
    int meterFilled = 0;   // segments filled, 0..16
    std::string goalLine;  // "64% to $10,000 MRR · $3,600 to go"
    bool chartShown = false;
    double chartTop = 0;          // the chart box runs from here down to 548
    std::vector<double> samples;  // 140 MRR samples, oldest first
    double chartScale = 1;        // the MRR at the top of the box
    std::string webAddress;
};

// The product's web address printed at the foot of the card (a build setting).
const char* shareWebAddress();

// The scene for the document and options at `now`.
ShareCardScene shareCardScene(const DataDocument& doc, const ShareOptions& options, TimeMs now);

}  // namespace brightfold
