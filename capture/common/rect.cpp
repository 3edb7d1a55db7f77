/*
 * Computes overlaps, bounds and differences of rectangles from their edges, where right and bottom
 * lie one past the last pixel. Both forms of subtract rest on intersect, and neither puts an empty
 * piece in its result.
 */
#include "capture/common/rect.h"

#include <algorithm>

namespace zentu {

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t right = std::min(a.right(), b.right());
    const std::int64_t bottom = std::min(a.bottom(), b.bottom());
    // Rectangles that merely touch have right equal to left, or bottom equal to top, and count as
    // not overlapping.
    if (a.empty() || b.empty() || right <= left || bottom <= top) {
        return std::nullopt;
    }
    return Rect{left, top, right - left, bottom - top};
}

Rect enclosing(const Rect& a, const Rect& b) {
    // Empty rectangles are sorted out before the edges are compared, as their position alone would
    // stretch the result.
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    const std::int64_t left = std::min(a.x, b.x);
    const std::int64_t top = std::min(a.y, b.y);
    return Rect{left, top, std::max(a.right(), b.right()) - left,
                std::max(a.bottom(), b.bottom()) - top};
}

// The size grows by twice the margin because the origin moves too: 10,10 20x20 grown by 5 is 5,5
// 30x30.
Rect grown(const Rect& rect, std::int64_t margin) {
    return {rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin};
}

std::vector<Rect> subtract(const Rect& from, const Rect& cut) {
    const std::optional<Rect> overlap = intersect(from, cut);
    if (!overlap) {
        return from.empty() ? std::vector<Rect>{} : std::vector<Rect>{from};
    }
    // A band above and below the overlap over the full width, and the sides beside it.
    std::vector<Rect> pieces;
    const auto add = [&](Rect piece) {
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
    };
    // Cutting 20,30 40x50 from 0,0 100x100 leaves 100x30 above, 100x20 below, 20x50 on the left
    // and 40x50 on the right. The sides take only the overlap's height, so they never share pixels
    // with the bands.
    add({from.x, from.y, from.width, overlap->y - from.y});
    add({from.x, overlap->bottom(), from.width, from.bottom() - overlap->bottom()});
    add({from.x, overlap->y, overlap->x - from.x, overlap->height});
    add({overlap->right(), overlap->y, from.right() - overlap->right(), overlap->height});
    return pieces;
}

std::vector<Rect> subtract(const std::vector<Rect>& region, const Rect& cut) {
    std::vector<Rect> result;
    for (const Rect& piece : region) {
        for (const Rect& rest : subtract(piece, cut)) {
            result.push_back(rest);
        }
    }
    return result;
}

} // namespace zentu
