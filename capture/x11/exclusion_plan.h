#pragma once

// Which parts of a screenshot show a left-out window, and what lies beneath each part. Pure, so
// the stacking arithmetic is tested without a server.

#include "capture/x11/rect.h"

#include <cstddef>
#include <vector>

namespace zentu::x11 {

// A viewable top-level window in the stacking order.
struct StackedWindow {
    Rect bounds;
    bool excluded = false;
    // False for a window that a compositing manager blends over what lies beneath it (an ARGB
    // window: toolkits' shadows and translucent windows), which therefore hides nothing.
    bool opaque = true;
};

// A rectangle where a left-out window shows, and the kept windows to paint there over the root
// background (indices into the stack, back to front): those beneath it, and translucent ones
// above it.
struct RepaintPiece {
    Rect area;
    std::vector<std::size_t> layers;
};

// The pieces, disjoint, inside `clip`, for a stack given back to front. Where two left-out windows
// overlap, what lies beneath both shows; opaque kept windows above a left-out one stay as grabbed.
std::vector<RepaintPiece> planExclusionRepaint(const std::vector<StackedWindow>& stack,
                                               const Rect& clip);

} // namespace zentu::x11
