/*
 * Drives the popover through tray clicks, the hotkey and the opening of the main window, then
 * reads visibility, focus and position back from a fake platform. A test sets the platform's
 * answers for tray, cursor, screens and clock first, because one toggle reads them all in a single
 * call. The click path also takes a PopoverState, whose last hiding time is compared with the
 * platform's monotonic clock. The hotkey path takes no such state, so a recent focus loss cannot
 * hold it back.
 */
#include <gtest/gtest.h>

#include "host/popover.hpp"
#include "support/fake_platform.hpp"

using namespace brightfold;
using brightfold::testing::FakePlatform;

namespace {

// The centre is x = 1010 and the bottom edge y = 24, so a popover 336 wide belongs at x = 1010 -
// 168 = 842 and y = 24 + 4 = 28.
const TrayRect kTray{1000, 0, 20, 24};

// An empty visibility, the fake's form of a failed query, reads as hidden here.
bool popoverVisible(FakePlatform& p) {
    return p.windows[WindowId::popover].visible.value_or(false);
}

TEST(TogglePopover, ClickShowsPlacesAndFocusesThenSecondClickHides) {
    FakePlatform p;
    PopoverState state;
    p.cursor = Point{1010, 10};
    toggle_popover(p, state, kTray);
    EXPECT_TRUE(popoverVisible(p));
    EXPECT_TRUE(p.windows[WindowId::popover].focused);
    EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->x, 1010 - 168);
    toggle_popover(p, state, kTray);  // shown but not focus-lost: visibility check hides
    EXPECT_FALSE(popoverVisible(p));
    // Hiding by click records no time, so the next click is not held back by the 300 ms guard.
    EXPECT_FALSE(state.lastHidden().has_value());
}

TEST(TogglePopover, ClickWithin300msOfFocusLossStaysClosed) {
    struct Case {
        double elapsed;
        bool opens;
    };
    // The limit itself opens: 299.9 ms is still refused, 300 ms is not.
    for (auto c : {Case{0, false}, Case{150, false}, Case{299.9, false}, Case{300, true},
                   Case{1200, true}}) {
        FakePlatform p;
        PopoverState state;
        p.windows[WindowId::popover].visible = false;
        state.markHidden(p.mono);
        p.mono += c.elapsed;
        toggle_popover(p, state, kTray);
        EXPECT_EQ(popoverVisible(p), c.opens) << "elapsed " << c.elapsed;
    }
}

TEST(TogglePopover, VisibilityQueryFailureCountsAsHidden) {
    FakePlatform p;
    PopoverState state;
    p.windows[WindowId::popover].visible = std::nullopt;
    toggle_popover(p, state, kTray);
    EXPECT_EQ(p.windows[WindowId::popover].showCount, 1);
}

TEST(TogglePopover, MissingWindowDoesNothing) {
    FakePlatform p;
    PopoverState state;
    p.windows[WindowId::popover].exists = false;
    toggle_popover(p, state, kTray);
    toggle_popover_from_hotkey(p);
    EXPECT_EQ(p.windows[WindowId::popover].showCount, 0);
    EXPECT_FALSE(p.windows[WindowId::popover].position);
}

TEST(HotkeyToggle, IgnoresFocusLossGuardAndCursor) {
    FakePlatform p;
    p.tray_rect = kTray;
    // The cursor is 810 from the tray centre, far beyond two tray widths (40). Anchored on it, the
    // popover would land at x = 200 - 168 = 32.
    p.cursor = Point{200, 10};  // far away: a click would anchor on it
    toggle_popover_from_hotkey(p);
    EXPECT_TRUE(popoverVisible(p));
    EXPECT_TRUE(p.windows[WindowId::popover].focused);
    EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->x, 1010 - 168);
    EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->y, 28);
    toggle_popover_from_hotkey(p);
    EXPECT_FALSE(popoverVisible(p));
}

TEST(HotkeyToggle, ReopensRightAfterFocusLoss) {
    FakePlatform p;
    PopoverState state;
    p.tray_rect = kTray;
    // A click at this moment would be refused, as in the 0 ms case above.
    state.markHidden(p.mono);
    toggle_popover_from_hotkey(p);
    EXPECT_TRUE(popoverVisible(p));
}

TEST(HotkeyToggle, FallsBackToTopRightOfPrimaryScreen) {
    struct Case {
        const char* name;
        bool tray;
        std::optional<TrayRect> rect;
        std::optional<double> width;
        std::optional<double> scale;
        double expectedX;
    };
    const Monitor retina{0, 0, 3024, 1964, 2.0};
    // The logical screen width is 3024 / 2 = 1512; popover width and an 8 point margin come off
    // it, giving 1168. Without a popover scale the width of 500 is divided by 1.0, giving 1004.
    for (auto c :
         {Case{"no tray rect", true, std::nullopt, 672, 2.0, 1512 - 336 - 8},
          Case{"no tray item", false, kTray, 672, 2.0, 1512 - 336 - 8},
          Case{"width query fails", true, std::nullopt, std::nullopt, 2.0, 1512 - 336 - 8},
          Case{"scale query fails", true, std::nullopt, 500, std::nullopt, 1512 - 500 - 8}}) {
        FakePlatform p;
        p.screens = std::vector{retina};
        p.primary = retina;
        p.tray = c.tray;
        p.tray_rect = c.rect;
        p.windows[WindowId::popover].outerWidth = c.width;
        p.windows[WindowId::popover].scale = c.scale;
        toggle_popover_from_hotkey(p);
        ASSERT_TRUE(p.windows[WindowId::popover].position) << c.name;
        EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->x, c.expectedX) << c.name;
        EXPECT_DOUBLE_EQ(p.windows[WindowId::popover].position->y, 28) << c.name;
        EXPECT_TRUE(popoverVisible(p)) << c.name;
    }
}

TEST(HotkeyToggle, NoPrimaryScreenLeavesPositionButShows) {
    FakePlatform p;
    // With no primary screen there is no corner to fall back to, but showing must not depend on
    // placing.
    p.primary = std::nullopt;
    toggle_popover_from_hotkey(p);
    EXPECT_FALSE(p.windows[WindowId::popover].position);
    EXPECT_TRUE(popoverVisible(p));
}

TEST(ShowMain, RegularPolicyShowAndFocusEvenWhenAlreadyVisible) {
    FakePlatform p;
    p.windows[WindowId::popover].visible = true;
    open_main_window(p);
    EXPECT_FALSE(popoverVisible(p));
    EXPECT_EQ(p.policies.back(), ActivationPolicy::regular);
    EXPECT_TRUE(*p.windows[WindowId::main].visible);
    EXPECT_TRUE(p.windows[WindowId::main].focused);
    open_main_window(p);
    // The second call finds the window visible and must still focus it.
    EXPECT_EQ(p.windows[WindowId::main].focusCount, 2);
}

}  // namespace
