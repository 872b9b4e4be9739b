#include <gtest/gtest.h>

#include "host/popover.hpp"
#include "support/fake_platform.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;

namespace {

struct PlacementCase {
    const char* name;
    std::optional<std::vector<Monitor>> screens;
    std::optional<Monitor> primary;
    TrayRect tray;
    std::optional<Point> cursor;
    std::optional<double> popoverWidth;  // physical
    std::optional<double> popoverScale;
    Point expected;
};

const Monitor kRetina{0, 0, 3024, 1964, 2.0};
const Monitor kPlain{0, 0, 1920, 1080, 1.0};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, MovesPopoverToExpectedLogicalPosition) {
    const auto& c = GetParam();
    FakePlatform p;
    p.screens = c.screens;
    p.primary = c.primary;
    p.windows[WindowId::popover].outerWidth = c.popoverWidth;
    p.windows[WindowId::popover].scale = c.popoverScale;
    position_under_tray(p, c.tray, c.cursor);
    auto pos = p.windows[WindowId::popover].position;
    ASSERT_TRUE(pos.has_value());
    EXPECT_DOUBLE_EQ(pos->x, c.expected.x);
    EXPECT_DOUBLE_EQ(pos->y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        // Anchor (1015, 0), left 1015 - 168, top 24 + 4.
        PlacementCase{"RetinaCursorInsideTray",
                      std::vector{kRetina},
                      kRetina,
                      {2000, 0, 60, 48},
                      Point{2030, 20},
                      672,
                      2.0,
                      {847, 28}},
        PlacementCase{"ClampedAtRightEdge",
                      std::vector{kPlain},
                      kPlain,
                      {1900, 0, 20, 24},
                      Point{1910, 10},
                      336,
                      1.0,
                      {1920 - 336 - 8, 28}},
        PlacementCase{"ClampedAtLeftEdge",
                      std::vector{kPlain},
                      kPlain,
                      {10, 0, 20, 24},
                      Point{20, 10},
                      336,
                      1.0,
                      {8, 28}},
        // Cursor 690 points from the tray centre (> 2 tray widths): anchor is the cursor.
        PlacementCase{"StaleTrayRectReplacedByCursor",
                      std::vector{kPlain},
                      kPlain,
                      {100, 0, 20, 24},
                      Point{800, 10},
                      336,
                      1.0,
                      {632, 38}},
        // Cursor exactly 2 tray widths away keeps the tray anchor.
        PlacementCase{"CursorAtTwoTrayWidthsKeepsTray",
                      std::vector{kPlain},
                      kPlain,
                      {500, 0, 20, 24},
                      Point{550, 10},
                      336,
                      1.0,
                      {510 - 168, 28}},
        // No screens, no primary: scale 1.0, no clamping.
        PlacementCase{"NoScreensNoClamp",
                      std::nullopt,
                      std::nullopt,
                      {1900, 0, 20, 24},
                      std::nullopt,
                      336,
                      1.0,
                      {1910 - 168, 28}},
        // Width query fails: 336 points.
        PlacementCase{"WidthQueryFails",
                      std::vector{kRetina},
                      kRetina,
                      {2000, 0, 60, 48},
                      Point{2030, 20},
                      std::nullopt,
                      2.0,
                      {847, 28}},
        // Popover scale query fails: physical width divided by 1.0.
        PlacementCase{"PopoverScaleFails",
                      std::vector{kPlain},
                      kPlain,
                      {900, 0, 20, 24},
                      Point{910, 10},
                      400,
                      std::nullopt,
                      {910 - 200, 28}},
        // Screen narrower than the popover + margins: the left margin wins.
        PlacementCase{"NarrowScreenLeftMarginWins",
                      std::vector{Monitor{0, 0, 300, 600, 1.0}},
                      Monitor{0, 0, 300, 600, 1.0},
                      {140, 0, 20, 24},
                      Point{150, 10},
                      336,
                      1.0,
                      {8, 28}},
        // Without a cursor the tray is converted with the primary screen's scale.
        PlacementCase{"NoCursorUsesPrimaryScale",
                      std::vector{kRetina},
                      kRetina,
                      {2000, 0, 60, 48},
                      std::nullopt,
                      672,
                      2.0,
                      {847, 28}}),
    [](const auto& info) { return std::string(info.param.name); });

// Primary at scale 1; a second screen at scale 2 whose logical bounds are
// [960, 2472) x [0, 982). The cursor at x = 2015 lies only on the second
// screen, so the tray rectangle is converted with 2.0, not the primary's 1.0.
TEST(PlacementTwoScreens, TrayConvertedWithScaleOfScreenUnderCursor) {
    FakePlatform p;
    const Monitor primary{0, 0, 1920, 1080, 1.0};
    const Monitor hidpi{1920, 0, 3024, 1964, 2.0};
    p.screens = std::vector{primary, hidpi};
    p.primary = primary;
    position_under_tray(p, {4000, 0, 60, 48}, Point{2015, 10});
    auto pos = *p.windows[WindowId::popover].position;
    EXPECT_DOUBLE_EQ(pos.x, 2015 - 168);
    EXPECT_DOUBLE_EQ(pos.y, 24 + 4);

    // The same click converted with the primary scale would have been more
    // than two tray widths from the cursor and anchored on the cursor.
    FakePlatform single;
    single.screens = std::vector{primary};
    single.primary = primary;
    position_under_tray(single, {4000, 0, 60, 48}, Point{2015, 10});
    EXPECT_NE(single.windows[WindowId::popover].position->y, 28);
}

TEST(PlacementTwoScreens, ClampsToScreenOfAnchorNotPrimary) {
    FakePlatform p;
    const Monitor left{0, 0, 1920, 1080, 1.0};
    const Monitor right{1920, 0, 1280, 800, 1.0};
    p.screens = std::vector{left, right};
    p.primary = left;
    // Tray near the right edge of the right-hand screen.
    position_under_tray(p, {3180, 0, 20, 24}, Point{3190, 10});
    EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->x, 3200 - 336 - 8);
}

}  // namespace
