#pragma once

// The one rectangle type of the program (root, layout, display or buffer pixels alike: the name of
// the variable says which), its predicates, and the little region arithmetic the exclusion needs.

#include <cstdint>
#include <optional>
#include <vector>

namespace zentu {

// A rectangle; empty when width or height is not positive.
struct Rect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    std::int64_t right() const { return x + width; }
    std::int64_t bottom() const { return y + height; }
    // Whether the point lies inside: the left and top edges belong to the rectangle, the right
    // and bottom ones to its neighbours.
    bool contains(double pointX, double pointY) const {
        return pointX >= static_cast<double>(x) && pointY >= static_cast<double>(y) &&
               pointX < static_cast<double>(right()) && pointY < static_cast<double>(bottom());
    }
    bool operator==(const Rect&) const = default;
};

// The rectangle anything with x, y, width and height covers (a display, a window).
template <class Area> Rect boundsOf(const Area& area) {
    return Rect{area.x, area.y, area.width, area.height};
}

// The smallest rectangle holding both; an empty one adds nothing.
Rect enclosing(const Rect& a, const Rect& b);

// The common part of two rectangles, none when they do not overlap.
std::optional<Rect> intersect(const Rect& a, const Rect& b);

// `rect` with `margin` pixels added on every side.
Rect grown(const Rect& rect, std::int64_t margin);

// The parts of `from` outside `cut`: at most four disjoint rectangles.
std::vector<Rect> subtract(const Rect& from, const Rect& cut);

// The parts of every rectangle of `region` outside `cut`; the pieces stay disjoint if the
// region's were.
std::vector<Rect> subtract(const std::vector<Rect>& region, const Rect& cut);

} // namespace zentu
