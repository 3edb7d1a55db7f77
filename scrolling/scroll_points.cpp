/*
 * Computes two pointer positions from a region's edges: one inside it for turning the wheel, one
 * that keeps the pointer off its content. Nothing is moved or remembered here.
 */
#include "scrolling/scroll_points.h"

#include <algorithm>

namespace zentu {
namespace {

// How far outside the region the pointer goes.
constexpr double awayGap = 8;

double toDouble(std::int64_t value) {
    return static_cast<double>(value);
}

} // namespace

RootPoint wheelPoint(const Rect& region) {
    // The quarter-width cap keeps the point inside a narrow region: 20 columns give an inset of 5,
    // and from 40 up it is the full 10.
    const double inset = std::min(wheelInsetColumns, toDouble(region.width) / 4);
    return RootPoint{toDouble(region.right()) - inset,
                     toDouble(region.y) + toDouble(region.height) / 2};
}

RootPoint pointerAwayPoint(const Rect& region, const Display& display) {
    const double middleX = toDouble(region.x) + toDouble(region.width) / 2;
    const double middleY = toDouble(region.y) + toDouble(region.height) / 2;
    const RootPoint outside[] = {
        {toDouble(region.x) - awayGap, middleY},
        {middleX, toDouble(region.y) - awayGap},
        {middleX, toDouble(region.bottom()) + awayGap},
        {toDouble(region.right()) + awayGap, middleY},
    };
    const Rect screen = boundsOf(display);
    // The array's order is the preference. A region flush with the display's left edge puts the
    // first point 8 off the screen, so the one above is tried next.
    for (const RootPoint& point : outside) {
        if (screen.contains(point.x, point.y)) {
            return point;
        }
    }
    // Firefox keeps its overlay scrollbars shown while the pointer rests over the right edge.
    return RootPoint{toDouble(region.x) + std::min(2.0, toDouble(region.width) / 4),
                     toDouble(region.y) + std::min(2.0, toDouble(region.height) / 4)};
}

} // namespace zentu
