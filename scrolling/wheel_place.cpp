/*
 * Picks the window that a wheel turn over a region should scroll, and a point where that window is
 * in front. scrolledWindow chooses the window from a content snapshot; given a window's id,
 * uncoveredWheelPoint tries the points of wheelPointCandidates in order and takes the first one
 * where that window is frontmost.
 */
#include "scrolling/wheel_place.h"

#include "capture/own_window_rule.h"

#include <algorithm>

namespace zentu {
namespace {

double toDouble(std::int64_t value) {
    return static_cast<double>(value);
}

bool holds(const Rect& outer, const Rect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.right() >= inner.right() &&
           outer.bottom() >= inner.bottom();
}

} // namespace

std::vector<RootPoint> wheelPointCandidates(const Rect& region) {
    // At most a quarter of the width, so the outer columns stay apart in a narrow region: a width
    // of 40 caps the inset at 10, which leaves 20 between them.
    const double inset = std::min(wheelInsetColumns, toDouble(region.width) / 4);
    const double columns[] = {toDouble(region.right()) - inset, toDouble(region.x) + inset,
                              toDouble(region.x) + toDouble(region.width) / 2};
    // Halfway down first: wheelPoint.
    const double heights[] = {0.5, 0.25, 0.75, 0.125, 0.875};
    std::vector<RootPoint> points;
    for (const double x : columns) {
        for (const double height : heights) {
            points.push_back({x, toDouble(region.y) + toDouble(region.height) * height});
        }
    }
    return points;
}

std::optional<std::uint32_t> scrolledWindow(const ShareableContent& content, int screen,
                                            const Rect& region) {
    // Walked from the end of the list, where the frontmost window stands. A window whose edges
    // coincide with the region's still holds it.
    for (auto window = content.windows.rbegin(); window != content.windows.rend(); ++window) {
        if (window->onScreen && window->screen == screen && isApplicationLayer(window->layer) &&
            !isOwnWindow(window->owningApplication) && holds(boundsOf(*window), region)) {
            return window->id;
        }
    }
    const RootPoint wheel = wheelPoint(region);
    if (const Window* under = frontmostWindowAt(content, screen, wheel.x, wheel.y)) {
        return under->id;
    }
    return std::nullopt;
}

std::optional<RootPoint> uncoveredWheelPoint(const ShareableContent& content, int screen,
                                             std::uint32_t window, const Rect& region) {
    for (const RootPoint& point : wheelPointCandidates(region)) {
        const Window* front = frontmostWindowAt(content, screen, point.x, point.y);
        // A point with no window in front is passed over like a covered one.
        if (front != nullptr && front->id == window) {
            return point;
        }
    }
    return std::nullopt;
}

} // namespace zentu
