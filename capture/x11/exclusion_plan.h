#pragma once

// Which parts of a screenshot show a left-out window or its shadow, and what lies beneath each
// part. Pure, so the stacking arithmetic is tested without a server.

#include "capture/common/rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::x11 {

// How far around a window a compositing manager may draw its shadow, in pixels. The widest
// shadows of the common X11 compositors fit inside: picom's defaults reach about 25 pixels past
// the frame, mutter's about 18, xfwm4's about 20, and KWin's Breeze shadows (size "Large", the
// default) up to 60 below the window. Without a compositing manager nobody draws outside a
// window, so the band is not used there.
inline constexpr std::int64_t compositorShadowBand = 64;

// A viewable top-level window in the stacking order.
struct StackedWindow {
    Rect bounds;
    bool excluded = false;
    // False for a window that a compositing manager blends over what lies beneath it (an ARGB
    // window: toolkits' shadows and translucent windows), which therefore hides nothing.
    bool opaque = true;
};

// A rectangle where a left-out window or its shadow shows, and the kept windows to paint there
// over the root background (indices into the stack, back to front): those beneath it, and
// translucent ones above it.
struct RepaintPiece {
    Rect area;
    std::vector<std::size_t> layers;
};

// The pieces, disjoint, inside `clip`, for a stack given back to front. Each left-out window
// covers its bounds grown by `shadowBand` on every side. Where two left-out windows overlap, what
// lies beneath both shows; opaque kept windows above a left-out one stay as grabbed, its shadow
// band included, as a compositor draws a window's shadow beneath the windows above it.
std::vector<RepaintPiece> planExclusionRepaint(const std::vector<StackedWindow>& stack,
                                               const Rect& clip, std::int64_t shadowBand = 0);

} // namespace zentu::x11
