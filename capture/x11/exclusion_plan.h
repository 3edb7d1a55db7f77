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
};

// A rectangle where a left-out window is the topmost window, and the windows beneath it that
// must be painted there (indices into the stack, back to front, none of them left out) over the
// root background.
struct RepaintPiece {
    Rect area;
    std::vector<std::size_t> beneath;
};

// The pieces, disjoint, inside `clip`, for a stack given back to front. Where two left-out windows
// overlap, what lies beneath both shows.
std::vector<RepaintPiece> planExclusionRepaint(const std::vector<StackedWindow>& stack,
                                               const Rect& clip);

} // namespace zentu::x11
