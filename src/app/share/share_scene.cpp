/*
 * Turns the document, the chosen options and one instant into the finished texts, flags and chart
 * samples of a share card. The raw arguments pass through shareOptionsArg first, which lets only
 * known metrics and themes reach shareCardScene. That function works out the MRR once and feeds
 * the same figure and the same `now` to the headline, goal line and chart, so the parts of a card
 * agree with each other. Nothing is stored between calls.
 */
#include "app/share/share_scene.hpp"

#include <algorithm>
#include <cmath>

#include "app/commands.hpp"
#include "app/kit/view_common.hpp"
#include "core/dates.hpp"
#include "core/forecast.hpp"
#include "core/format.hpp"
#include "core/revenue.hpp"

#ifndef BRIGHTFOLD_WEB_ADDRESS
// Used only when the build has not already defined the address.
#define BRIGHTFOLD_WEB_ADDRESS "brightfold.io"
#endif

namespace brightfold {

namespace {

constexpr double kDayMs = 86'400'000;
constexpr double kMinChartSpanMs = 30 * kDayMs;

// Growth in whole percent since the first MRR of at least 1; none when MRR
// never reached 1.
std::optional<long long> growthPercent(const std::vector<MrrPoint>& timeline, double mrr) {
    // Starting from an MRR of at least 1 keeps the division below away from zero and from tiny
    // first amounts. With a first such point of 40 and 100 now, the result is (100 - 40) / 40 *
    // 100 = 150.
    auto first = std::find_if(timeline.begin(), timeline.end(),
                              [](const MrrPoint& p) { return p.mrr >= 1; });
    if (first == timeline.end()) return std::nullopt;
    return static_cast<long long>(roundHalfUp((mrr - first->mrr) / first->mrr * 100));
}

// Only the plus sign is added here, since to_string writes the minus itself: 150 gives "+150%", 0
// gives "+0%" and -12 gives "-12%".
std::string growthText(std::optional<long long> growth) {
    if (!growth) return "—";
    return (*growth >= 0 ? "+" : "") + std::to_string(*growth) + "%";
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The timeline must not be empty, as its front is read at once; shareCardScene checks this before
// calling.
std::vector<double> chartSamples(const std::vector<MrrPoint>& timeline, double mrr, TimeMs now) {
    TimeMs start = timeline.front().t;
    // A history shorter than 30 days is stretched back to 30, so one that began 3 days ago fills
    // just the right end of the chart. A first point later than `now` lands here too, which keeps
    // the span positive.
    if (now - start < kMinChartSpanMs) start = now - kMinChartSpanMs;
    std::vector<double> samples(kShareChartSamples);
    const int last = kShareChartSamples - 1;
    for (int k = 0; k < last; ++k)
        samples[k] = mrrAtOrBefore(timeline, start + (now - start) * k / last);
    // The last sample is the caller's MRR rather than a lookup, so the line ends on the figure the
    // card was built from.
    samples[last] = mrr;
    return samples;
}

}  // namespace

const char* shareWebAddress() { return BRIGHTFOLD_WEB_ADDRESS; }

Result<ShareOptions> shareOptionsArg(const Json& args) {
    auto read = readArgs<ShareArgs>(args);
    if (!read) return fail(read.error());
    const ShareOptions options = read.value().options;
    // shareCardScene tests only for "arr" and "dark" and takes anything else as monthly and light,
    // so an unknown word has to be stopped here.
    if (options.metric != "mrr" && options.metric != "arr")
        return fail("invalid argument `options.metric`: expected \"mrr\" or \"arr\"");
    if (options.theme != "light" && options.theme != "dark")
        return fail("invalid argument `options.theme`: expected \"light\" or \"dark\"");
    return options;
}

ShareCardScene shareCardScene(const DataDocument& doc, const ShareOptions& options, TimeMs now) {
    const std::string& currency = doc.settings.currency;
    const double mrr = totalMrr(doc.incomes, now);
    const double value = metricValue(mrr, options.metric);
    const double change = mrrChangeThisMonth(doc.incomes, mrr, now);
    const Goal* goal = primaryGoal(doc);
    const double progress = goal ? goalProgress(*goal, mrr) : 0;
    const std::vector<MrrPoint> timeline = mrrTimeline(doc.incomes);

    ShareCardScene scene;
    scene.dark = options.theme == "dark";
    scene.date = formatDate(localDateString(now));
    scene.webAddress = shareWebAddress();

    // With amounts hidden, showChange stays false and the headline is a percentage: goal progress
    // if there is a goal, even when showGoal is off, otherwise growth.
    if (options.hideAmounts) {
        scene.label = goal ? "PROGRESS TO GOAL" : upper(options.metric) + " GROWTH";
        scene.bigText = goal ? percentText(progress) : growthText(growthPercent(timeline, mrr));
    } else {
        scene.label =
            options.metric == "arr" ? "ANNUAL RECURRING REVENUE" : "MONTHLY RECURRING REVENUE";
        scene.bigText = wholeMoney(value, currency);
        scene.showChange = true;
        // A change smaller than 1 either way counts as none and leaves the tone flat.
        if (std::abs(change) >= 1) {
            scene.changeTone = change > 0 ? ShareTone::up : ShareTone::down;
            scene.changeText = std::string(change > 0 ? "▲ +" : "▼ \u2212") +
                               wholeMoney(std::abs(change), currency) + " this month";
        } else {
            scene.changeText = "No change this month";
        }
    }

    scene.goalShown = options.showGoal && goal;
    if (scene.goalShown) {
        scene.goalReached = progress >= 1;
        // At 64% this is 0.64 * 16 = 10.24, so 10 segments. At 97% it is 15.52, which rounds to
        // all 16 while goalReached is still false.
        scene.meterFilled = static_cast<int>(roundHalfUp(progress * kShareMeterSegments));
        if (scene.goalReached) {
            scene.goalLine = std::string(
                trimText("Goal reached " + (goal->emoji.empty() ? std::string("🎉") : goal->emoji)));
        } else if (options.hideAmounts) {
            scene.goalLine = percentText(progress) + " of the way there";
        } else {
            // The remainder is counted in the goal's own metric, which may differ from the one
            // chosen for the headline.
            const double remaining = goal->target - metricValue(mrr, goal->metric);
            scene.goalLine = percentText(progress) + " to " + formatMoney(goal->target, currency) +
                             " " + upper(goal->metric) + " · " + wholeMoney(remaining, currency) +
                             " to go";
        }
    }

    scene.chartShown = options.showChart && !timeline.empty();
    if (scene.chartShown) {
        // The goal block pushes the chart down, leaving a box 140 units high instead of 218.
        scene.chartTop = scene.goalShown ? 408 : 330;
        scene.samples = chartSamples(timeline, mrr, now);
        // The factor leaves 12% of headroom, so a peak of 5,000 gives a scale of 5,600. The floor
        // of 1 keeps the scale above zero when every sample is 0.
        scene.chartScale =
            std::max(1.0, *std::max_element(scene.samples.begin(), scene.samples.end())) * 1.12;
    }
    return scene;
}

}  // namespace brightfold
