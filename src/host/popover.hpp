// Tray and popover rules over the Platform port: the popover toggle with its
// focus-loss guard, placement under the tray item, the global-shortcut path
// and showing the main window.
#pragma once

#include <mutex>
#include <optional>

#include "app/ports/platform.hpp"

namespace brightfold {

// When the popover was last hidden because it lost focus (monotonic ms). A
// tray click that arrives less than 300 ms later is the click that caused the
// focus loss and must not reopen the popover.
class PopoverState {
public:
    static constexpr double kReopenGuardMs = 300;

    void markHidden(double monotonicMs);
    std::optional<double> lastHidden() const;
    // True when last_hidden is set and fewer than 300 whole milliseconds
    // have passed since it.
    bool withinGuard(double monotonicNowMs) const;

private:
    mutable std::mutex mutex_;
    std::optional<double> lastHidden_;
};

// Placement constants (logical points).
inline constexpr double kPopoverFallbackWidth = 336;
inline constexpr double kScreenMargin = 8;
inline constexpr double kGapBelowTray = 4;
inline constexpr double kHotkeyFallbackTop = 28;

// Moves the popover centred under the tray item, kept 8 points from the
// edges of the screen it lands on, 4 points below the item. The cursor (in
// physical pixels) picks the screen whose scale converts the rectangle, and
// replaces the anchor when the rectangle is more than two tray widths away.
void position_under_tray(Platform& platform, const TrayRect& tray, std::optional<Point> cursor);

// Tray click: hide when shown; else, unless within the focus-loss guard,
// place under the tray item, show and focus.
void toggle_popover(Platform& platform, PopoverState& state, const TrayRect& tray);

// Shortcut press: like the click, without the guard or the cursor; falls
// back to the top right of the primary screen when there is no tray rect.
void toggle_popover_from_hotkey(Platform& platform);

// Regular activation policy, then show and focus the main window.
void show_main(Platform& platform);

// Hides the popover (if any), then show_main.
void open_main_window(Platform& platform);

}  // namespace brightfold
