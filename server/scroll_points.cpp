#include "server/scroll_points.h"

#include <algorithm>

namespace zentu {
namespace {

// How far outside the region the pointer goes.
constexpr double awayGap = 8;

bool onDisplay(const RootPoint& point, const Display& display) {
    return point.x >= display.x && point.x < display.x + display.width && point.y >= display.y &&
           point.y < display.y + display.height;
}

} // namespace

RootPoint wheelPoint(const RootArea& region) {
    const double inset = std::min(wheelInsetColumns, region.width / 4);
    return RootPoint{region.x + region.width - inset, region.y + region.height / 2};
}

RootPoint pointerAwayPoint(const RootArea& region, const Display& display) {
    const double middleX = region.x + region.width / 2;
    const double middleY = region.y + region.height / 2;
    const RootPoint outside[] = {
        {region.x - awayGap, middleY},
        {middleX, region.y - awayGap},
        {middleX, region.y + region.height + awayGap},
        {region.x + region.width + awayGap, middleY},
    };
    for (const RootPoint& point : outside) {
        if (onDisplay(point, display)) {
            return point;
        }
    }
    return RootPoint{region.x + region.width - std::min(2.0, region.width / 4),
                     region.y + std::min(2.0, region.height / 4)};
}

} // namespace zentu
