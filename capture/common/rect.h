#pragma once

// Integer rectangles in root pixels, and the little region arithmetic the exclusion needs.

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
    bool operator==(const Rect&) const = default;
};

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
