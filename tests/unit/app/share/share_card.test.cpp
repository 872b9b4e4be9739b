// The share card: the figures and texts it shows (its scene), and the drawing,
// checked at the pixels that matter rather than pinned pixel for pixel.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_fixtures.hpp"
#include "app/share/share_render.hpp"
#include "app/share/share_scene.hpp"
#include "core/dates.hpp"

namespace brightfold {
namespace {

using test::goal;
using test::income;
using test::kDayMs;
using test::noon;

const TimeMs kNow = noon(2025, 12, 15);

struct Rgb {
    int r, g, b;
};
Rgb rgb(unsigned hex) { return {int(hex >> 16 & 0xff), int(hex >> 8 & 0xff), int(hex & 0xff)}; }
int distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A decoded PNG, sampled in layout units (the image is at scale 2).
class Picture {
public:
    explicit Picture(const std::vector<std::uint8_t>& png) {
        struct Reader {
            const std::vector<std::uint8_t>* bytes;
            std::size_t at = 0;
        } reader{&png};
        surface_.reset(cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* r = static_cast<Reader*>(closure);
                if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
                std::memcpy(data, r->bytes->data() + r->at, length);
                r->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader));
    }
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }
    Rgb pixel(int px, int py) const {
        cairo_surface_flush(surface_.get());
        const unsigned char* row = cairo_image_surface_get_data(surface_.get()) +
                                   py * cairo_image_surface_get_stride(surface_.get());
        std::uint32_t v;
        std::memcpy(&v, row + px * 4, 4);
        return {int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff)};
    }
    Rgb at(double x, double y) const { return pixel(int(x * 2), int(y * 2)); }

private:
    struct Free {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, Free> surface_;
};

struct Drawn {
    ShareCardScene scene;
    ShareCardImage image;
};

Drawn draw(const DataDocument& doc, const ShareOptions& options = {}, TimeMs now = kNow) {
    Drawn d{shareCardScene(doc, options, now), {}};
    auto image = renderShareCard(d.scene);
    EXPECT_TRUE(image.ok()) << (image.ok() ? "" : image.error());
    if (image.ok()) d.image = std::move(image).value();
    return d;
}

// Income "a" of 1,000 since 2024 and "b" of 5,400 since 1 Dec 2025: MRR 6,400,
// this month's change +5,400, and a goal of 10,000 MRR at 64%.
DataDocument progressDoc() {
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Alpha", 1000), income("b", "Beta", 5400, "monthly", "2025-12-01")};
    doc.goals = {goal("g", "Ten k", 10000)};
    return doc;
}

constexpr double kSegmentWidth = 61.3125;
double segmentCentreX(int k) { return 72 + 66.3125 * k + kSegmentWidth / 2; }

TEST(ShareCardRender, ImageSizeAndCornerBackgroundFollowThePalette) {
    for (const auto& [theme, bg] : {std::pair{"light", 0xfaf9f7u}, std::pair{"dark", 0x191817u}}) {
        ShareOptions options;
        options.theme = theme;
        Drawn d = draw(progressDoc(), options);
        Picture pic(d.image.png);
        ASSERT_TRUE(pic.ok());
        EXPECT_EQ(d.image.width, 2400);
        EXPECT_EQ(d.image.height, 1260);
        EXPECT_EQ(pic.width(), 2400);
        EXPECT_EQ(pic.height(), 1260);
        EXPECT_LE(distance(pic.pixel(1, 1), rgb(bg)), 3) << theme;
        EXPECT_LE(distance(pic.pixel(2398, 1258), rgb(bg)), 3) << theme;
        // The glow warms the top right corner.
        EXPECT_GT(distance(pic.pixel(2398, 2), rgb(bg)), 3) << theme;
    }
}

TEST(ShareCardRender, MeterFillsRoundedProgressTimesSixteenSegments) {
    struct Case {
        double second;  // MRR of income "b"
        const char* theme;
        int filled;
        unsigned fill;
    };
    for (const Case& c : {Case{5400, "light", 10, 0x1d1b19}, Case{5400, "dark", 10, 0xf2f0ed},
                          Case{9000, "light", 16, 0x1a7f4b}, Case{9000, "dark", 16, 0x3cc478},
                          Case{-1, "light", 2, 0x1d1b19}}) {
        DataDocument doc = progressDoc();
        if (c.second < 0)
            doc.incomes.pop_back();  // 1,000 of 10,000: round(1.6) = 2
        else
            doc.incomes[1].amount = c.second;
        ShareOptions options;
        options.theme = c.theme;
        Drawn d = draw(doc, options);
        EXPECT_EQ(d.scene.meterFilled, c.filled);
        Picture pic(d.image.png);
        for (int k = 0; k < 16; ++k) {
            const Rgb centre = pic.at(segmentCentreX(k), 327);
            if (k < c.filled)
                EXPECT_LE(distance(centre, rgb(c.fill)), 4) << c.theme << " segment " << k;
            else
                EXPECT_GT(distance(centre, rgb(c.fill)), 100) << c.theme << " segment " << k;
        }
    }
}

// Finds the row of the line's colour nearest to the expected height in the
// column at x; the line is 3.5 units wide.
TEST(ShareCardRender, ChartLinePassesThroughTheSamples) {
    for (bool showGoal : {true, false}) {
        ShareOptions options;
        options.showGoal = showGoal;
        Drawn d = draw(progressDoc(), options);
        ASSERT_TRUE(d.scene.chartShown);
        EXPECT_EQ(d.scene.chartTop, showGoal ? 408 : 330);
        Picture pic(d.image.png);
        const auto& s = d.scene.samples;
        const double height = kShareChartBottom - d.scene.chartTop;
        int checked = 0;
        for (int k : {5, 40, 90, 120, 136}) {
            if (s[k - 1] != s[k] || s[k + 1] != s[k]) continue;  // only flat stretches
            const double x = 72 + 1056.0 * k / 139;
            const double expected = d.scene.chartTop + height * (1 - s[k] / d.scene.chartScale);
            int best = -1, bestDistance = 1 << 30;
            for (int py = int(d.scene.chartTop * 2) - 10; py < int(kShareChartBottom * 2) + 4;
                 ++py) {
                int dist = distance(pic.pixel(int(x * 2), py), rgb(0xb57e00));
                if (dist < bestDistance) bestDistance = dist, best = py;
            }
            EXPECT_LE(bestDistance, 6) << "k " << k;
            EXPECT_NEAR(best / 2.0, expected, 2.0) << "k " << k;
            ++checked;
        }
        EXPECT_GE(checked, 3);
        // The area under the line is tinted, above it is not.
        const double x = 72 + 1056.0 * 40 / 139;
        const double lineY = d.scene.chartTop + height * (1 - s[40] / d.scene.chartScale);
        EXPECT_GT(distance(pic.at(x, (lineY + kShareChartBottom) / 2), rgb(0xfaf9f7)), 3);
    }
}

TEST(ShareCardRender, BigFigureShrinksInStepsOfFourDownToForty) {
    struct Case {
        double mrr;
        const char* text;
    };
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Alpha", 4300)};
    Drawn small = draw(doc);
    EXPECT_EQ(small.image.layout.bigText, "$4,300");
    EXPECT_EQ(small.image.layout.bigSize, 108);
    EXPECT_LE(small.image.layout.bigWidth, 1056);

    doc.incomes[0].amount = 1e15;  // $1,000,000,000,000,000: too wide at 108
    Drawn medium = draw(doc);
    EXPECT_EQ(medium.image.layout.bigText, "$1,000,000,000,000,000");
    EXPECT_LT(medium.image.layout.bigSize, 108);
    EXPECT_GT(medium.image.layout.bigSize, 40);
    EXPECT_EQ(std::fmod(108 - medium.image.layout.bigSize, 4), 0);
    EXPECT_LE(medium.image.layout.bigWidth, 1056);

    doc.incomes[0].amount = 1e45;  // still too wide at 40: stays at 40
    Drawn huge = draw(doc);
    EXPECT_EQ(huge.image.layout.bigSize, 40);
    EXPECT_GT(huge.image.layout.bigWidth, 1056);
}

TEST(ShareCardRender, GoalReachedEmojiIsDrawnInColour) {
    DataDocument doc = progressDoc();
    doc.incomes[1].amount = 9000;
    Drawn d = draw(doc);
    ASSERT_EQ(d.scene.goalLine, "Goal reached 🎉");
    Picture pic(d.image.png);
    int coloured = 0;
    for (int py = 2 * 340; py < 2 * 374; ++py)
        for (int px = 2 * 72; px < 2 * 500; ++px) {
            Rgb c = pic.pixel(px, py);
            if (std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 90) ++coloured;
        }
    EXPECT_GT(coloured, 50);
}

TEST(ShareCardRender, HiddenPartsLeaveTheBackground) {
    DataDocument doc = progressDoc();
    ShareOptions options;
    options.showGoal = false;
    options.showChart = false;
    options.hideAmounts = true;
    Drawn d = draw(doc, options);
    Picture pic(d.image.png);
    for (double y : {240.0, 327.0, 360.0, 450.0, 540.0})
        for (double x : {80.0, 300.0, 600.0})
            EXPECT_LE(distance(pic.at(x, y), rgb(0xfaf9f7)), 3) << x << "," << y;
}

// ---- the scene: texts and figures -------------------------------------------

TEST(ShareCardScene, FiguresTextsAndLabels) {
    ShareCardScene s = shareCardScene(progressDoc(), {}, kNow);
    EXPECT_EQ(s.date, "Dec 15, 2025");
    EXPECT_EQ(s.label, "MONTHLY RECURRING REVENUE");
    EXPECT_EQ(s.bigText, "$6,400");
    EXPECT_TRUE(s.showChange);
    EXPECT_EQ(s.changeText, "▲ +$5,400 this month");
    EXPECT_EQ(s.changeTone, ShareTone::up);
    EXPECT_EQ(s.goalLine, "64% to $10,000 MRR · $3,600 to go");
    EXPECT_EQ(s.webAddress, shareWebAddress());
    EXPECT_FALSE(s.webAddress.empty());

    ShareOptions arr;
    arr.metric = "arr";
    s = shareCardScene(progressDoc(), arr, kNow);
    EXPECT_EQ(s.label, "ANNUAL RECURRING REVENUE");
    EXPECT_EQ(s.bigText, "$76,800");

    DataDocument falling = progressDoc();
    falling.incomes[1].until = "2025-12-03";
    falling.incomes[1].since = "2025-01-01";
    s = shareCardScene(falling, {}, kNow);
    EXPECT_EQ(s.changeText, "▼ \u2212$5,400 this month");
    EXPECT_EQ(s.changeTone, ShareTone::down);

    falling.settings.currency = "EUR";
    falling.goals[0].metric = "arr";
    falling.goals[0].target = 60000;
    s = shareCardScene(falling, {}, kNow);
    EXPECT_EQ(s.goalLine, "20% to €60,000 ARR · €48,000 to go");
}

TEST(ShareCardScene, EmptyDocumentShowsZeroWithoutMeterOrChart) {
    ShareCardScene s = shareCardScene(defaultDocument(), {}, kNow);
    EXPECT_EQ(s.bigText, "$0");
    EXPECT_EQ(s.changeText, "No change this month");
    EXPECT_EQ(s.changeTone, ShareTone::flat);
    EXPECT_FALSE(s.goalShown);
    EXPECT_FALSE(s.chartShown);
    EXPECT_TRUE(renderShareCard(s).ok());
}

TEST(ShareCardScene, HideAmountsShowsPercentagesOnly) {
    ShareOptions hide;
    hide.hideAmounts = true;

    // No goal: growth since the first MRR of at least 1 (400 -> 1,000).
    DataDocument doc = defaultDocument();
    doc.incomes = {income("a", "Alpha", 400, "monthly", "2025-01-01"),
                   income("b", "Beta", 600, "monthly", "2025-06-01")};
    ShareCardScene s = shareCardScene(doc, hide, kNow);
    EXPECT_EQ(s.label, "MRR GROWTH");
    EXPECT_EQ(s.bigText, "+150%");
    EXPECT_FALSE(s.showChange);

    hide.metric = "arr";
    doc.incomes[1].until = "2025-09-01";
    doc.incomes[0].amount = 500;
    doc.incomes[1].amount = 0;
    s = shareCardScene(doc, hide, kNow);
    EXPECT_EQ(s.label, "ARR GROWTH");
    EXPECT_EQ(s.bigText, "+0%");

    doc.incomes = {income("a", "Cents", 0.5)};  // MRR never reaches 1
    s = shareCardScene(doc, hide, kNow);
    EXPECT_EQ(s.bigText, "—");

    // A goal: its percent, even with the meter switched off.
    hide.metric = "mrr";
    hide.showGoal = false;
    s = shareCardScene(progressDoc(), hide, kNow);
    EXPECT_EQ(s.label, "PROGRESS TO GOAL");
    EXPECT_EQ(s.bigText, "64%");
    EXPECT_FALSE(s.goalShown);
    hide.showGoal = true;
    s = shareCardScene(progressDoc(), hide, kNow);
    EXPECT_TRUE(s.goalShown);
    EXPECT_EQ(s.goalLine, "64% of the way there");
}

TEST(ShareCardScene, ReachedGoalUsesItsEmojiOrAParty) {
    DataDocument doc = progressDoc();
    doc.incomes[1].amount = 9000;
    ShareCardScene s = shareCardScene(doc, {}, kNow);
    EXPECT_TRUE(s.goalReached);
    EXPECT_EQ(s.meterFilled, 16);
    EXPECT_EQ(s.goalLine, "Goal reached 🎉");
    doc.goals[0].emoji = "🚀";
    EXPECT_EQ(shareCardScene(doc, {}, kNow).goalLine, "Goal reached 🚀");
    // Reached and hidden amounts: still the reached line.
    ShareOptions hide;
    hide.hideAmounts = true;
    EXPECT_EQ(shareCardScene(doc, hide, kNow).goalLine, "Goal reached 🚀");
    EXPECT_EQ(shareCardScene(doc, hide, kNow).bigText, "100%");
}

TEST(ShareCardScene, ShortHistoryIsDrawnOverThirtyDaysFlatBeforeTheStart) {
    DataDocument doc = defaultDocument();
    const TimeMs start = localMidnight(2025, 12, 5);  // 10.5 days before now
    doc.incomes = {income("a", "Alpha", 300, "monthly", localDateString(start))};
    ShareCardScene s = shareCardScene(doc, {}, kNow);
    ASSERT_EQ(s.samples.size(), 140u);
    const TimeMs from = kNow - 30 * kDayMs;
    for (int k = 0; k < 140; ++k) {
        const TimeMs t = from + 30 * kDayMs * k / 139;
        EXPECT_EQ(s.samples[k], t < start ? 0 : 300) << k;
    }
    EXPECT_DOUBLE_EQ(s.chartScale, 300 * 1.12);

    // A long history starts at its first point and ends on the current MRR.
    s = shareCardScene(progressDoc(), {}, kNow);
    EXPECT_EQ(s.samples.front(), 1000);
    EXPECT_EQ(s.samples.back(), 6400);
}

TEST(ShareCardScene, OptionsArgumentKeepsDefaultsAndRefusesOthers) {
    auto options =
        shareOptionsArg(Json::parse(R"({"options": {"theme": "dark", "hideAmounts": true}})"));
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.value().metric, "mrr");
    EXPECT_EQ(options.value().theme, "dark");
    EXPECT_TRUE(options.value().showGoal);
    EXPECT_TRUE(options.value().hideAmounts);
    EXPECT_TRUE(shareOptionsArg(Json::object()).ok());
    for (const char* bad :
         {R"({"options": {"metric": "eur"}})", R"({"options": {"theme": "sepia"}})",
          R"({"options": {"showGoal": "yes"}})", R"({"options": [1]})"})
        EXPECT_FALSE(shareOptionsArg(Json::parse(bad)).ok()) << bad;
}

}  // namespace
}  // namespace brightfold
