/*
 * Turns tray clicks, shortcut presses and requests for the main window into calls on the Platform
 * port. Placement works in logical points: physical rectangles and the cursor are divided by a
 * screen's scale first. PopoverState is the only state kept between calls, and the tray click
 * alone consults it here.
 */
#include "host/popover.hpp"

#include <algorithm>
#include <cmath>

namespace brightfold {

void PopoverState::markHidden(double monotonicMs) {
    std::lock_guard lock(mutex_);
    lastHidden_ = monotonicMs;
}

std::optional<double> PopoverState::lastHidden() const {
    std::lock_guard lock(mutex_);
    return lastHidden_;
}

bool PopoverState::withinGuard(double monotonicNowMs) const {
    std::lock_guard lock(mutex_);
    if (!lastHidden_) return false;
    // With the popover hidden at 1000, a click at 1299.9 is still within the guard and one at 1300
    // is not.
    double elapsed = std::floor(monotonicNowMs - *lastHidden_);
    return elapsed < kReopenGuardMs;
}

namespace {

struct LogicalBounds {
    double left, top, right, bottom;
    bool contains(double x, double y) const {
        // Right and bottom edges are excluded, so a point on the border of two adjoining screens
        // belongs to one of them.
        return left <= x && x < right && top <= y && y < bottom;
    }
};

LogicalBounds logicalBounds(const Monitor& m) {
    // A scale of zero or less counts as 1, which avoids dividing by it. A monitor at x 1920, 3840
    // wide, with scale 2 spans 960 to 2880.
    double k = m.scale > 0 ? m.scale : 1.0;
    double left = m.x / k, top = m.y / k;
    return {left, top, left + m.width / k, top + m.height / k};
}

// The first screen, in the platform's order, whose logical bounds hold (x, y).
std::optional<Monitor> screenAt(const std::optional<std::vector<Monitor>>& screens, double x,
                                double y) {
    if (!screens) return std::nullopt;
    for (const auto& m : *screens)
        if (logicalBounds(m).contains(x, y)) return m;
    return std::nullopt;
}

double popoverLogicalWidth(Platform& platform) {
    auto width = platform.outerWidth(WindowId::popover);
    if (!width) return kPopoverFallbackWidth;
    auto f = platform.scaleFactor(WindowId::popover);
    double scale = f && *f > 0 ? *f : 1.0;
    return *width / scale;
}

double primaryScale(Platform& platform) {
    auto primary = platform.primaryMonitor();
    return primary && primary->scale > 0 ? primary->scale : 1.0;
}

}  // namespace

void position_under_tray(Platform& platform, const TrayRect& tray, std::optional<Point> cursor) {
    const double p = primaryScale(platform);

    std::optional<Point> c;
    // The cursor's screen is not known yet, so the primary screen's scale converts it.
    if (cursor) c = Point{cursor->x / p, cursor->y / p};

    double s = p;
    if (c) {
        if (auto screen = screenAt(platform.monitors(), c->x, c->y); screen && screen->scale > 0)
            s = screen->scale;
    }

    const double cx = tray.x / s + 0.5 * (tray.width / s);
    const double ay = tray.y / s;
    const double h = tray.height / s;

    Point anchor{cx, ay};
    // For an item 40 points wide, a cursor more than 80 points from its centre takes over both
    // coordinates of the anchor.
    if (c && std::abs(c->x - cx) > 2 * (tray.width / s)) anchor = *c;

    const double w = popoverLogicalWidth(platform);
    const double y = anchor.y + h;
    double x = anchor.x - w / 2;

    if (auto screen = screenAt(platform.monitors(), anchor.x, y)) {
        auto b = logicalBounds(*screen);
        // The left margin is applied last, so it wins when the popover is too wide for the screen.
        // With an anchor at 1800, width 336 and a screen ending at 1920, x goes from 1632 to 1576.
        x = std::max(b.left + kScreenMargin, std::min(x, b.right - w - kScreenMargin));
    }
    platform.moveTo(WindowId::popover, x, y + kGapBelowTray);
}

void toggle_popover(Platform& platform, PopoverState& state, const TrayRect& tray) {
    if (!platform.windowExists(WindowId::popover)) return;
    // An unknown visibility counts as hidden, so the click goes on to show the popover.
    if (platform.isVisible(WindowId::popover).value_or(false)) {
        platform.hide(WindowId::popover);
        return;
    }
    if (state.withinGuard(platform.monotonicMs())) return;
    position_under_tray(platform, tray, platform.cursorPosition());
    platform.show(WindowId::popover);
    platform.focus(WindowId::popover);
}

void toggle_popover_from_hotkey(Platform& platform) {
    if (!platform.windowExists(WindowId::popover)) return;
    if (platform.isVisible(WindowId::popover).value_or(false)) {
        platform.hide(WindowId::popover);
        return;
    }
    std::optional<TrayRect> rect;
    if (platform.trayExists()) rect = platform.trayRect();
    if (rect) {
        // A shortcut says nothing about where the cursor is, so the primary screen's scale
        // converts the rectangle.
        position_under_tray(platform, *rect, std::nullopt);
    } else if (auto primary = platform.primaryMonitor()) {
        double k = primary->scale > 0 ? primary->scale : 1.0;
        double screenWidth = primary->width / k;
        double w = popoverLogicalWidth(platform);
        platform.moveTo(WindowId::popover, screenWidth - w - kScreenMargin, kHotkeyFallbackTop);
    }
    platform.show(WindowId::popover);
    platform.focus(WindowId::popover);
}

void show_main(Platform& platform) {
    // Set before the window check, so the policy changes even when there is no main window.
    platform.setActivationPolicy(ActivationPolicy::regular);
    if (!platform.windowExists(WindowId::main)) return;
    platform.show(WindowId::main);
    platform.focus(WindowId::main);
}

void open_main_window(Platform& platform) {
    if (platform.windowExists(WindowId::popover)) platform.hide(WindowId::popover);
    show_main(platform);
}

}  // namespace brightfold
