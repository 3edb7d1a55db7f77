#pragma once

// Where a scrolling capture puts the pointer: pure arithmetic on root rectangles.

#include "capture/common/rect.h"
#include "capture/content.h"

namespace zentu {

// A root point.
struct RootPoint {
    double x = 0;
    double y = 0;
    bool operator==(const RootPoint&) const = default;
};

// Columns between the wheel's point and the region's right edge.
inline constexpr double wheelInsetColumns = 10;

// Where the wheel turns: near the region's right edge, halfway down. There lies the scrollbar of
// a window (every toolkit scrolls the content under a wheel over its scrollbar) or its margin:
// the pointer hovers nothing that changes the page (a link's address, a tooltip, a highlighted
// row), and those columns are left out of the stitched image anyway.
RootPoint wheelPoint(const Rect& region);

// Where the pointer goes to hover nothing of the region: just outside it on the display (left,
// above, below or right of it, the first that fits), else the region's top-left corner (not the
// right or bottom edge, where an overlay scrollbar stays shown while the pointer rests on it).
RootPoint pointerAwayPoint(const Rect& region, const Display& display);

} // namespace zentu
