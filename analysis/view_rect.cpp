/*
 * Finds the gaps a set of rectangles leaves in one row by clipping their spans, sorting them and
 * sweeping once from left to right.
 */
#include "analysis/view_rect.h"

#include <algorithm>

namespace zentu::analysis {

std::vector<ColumnSpan> uncoveredSpans(std::span<const ViewRect> rects, int y, int left,
                                       int right) {
    std::vector<ColumnSpan> covered;
    for (const ViewRect& rect : rects) {
        if (rect.containsRow(y) && rect.left < right && rect.right > left) {
            covered.push_back({std::max(rect.left, left), std::min(rect.right, right)});
        }
    }
    std::sort(covered.begin(), covered.end(),
              [](const ColumnSpan& a, const ColumnSpan& b) { return a.left < b.left; });
    std::vector<ColumnSpan> free;
    int x = left;
    for (const ColumnSpan& part : covered) {
        if (part.left > x) {
            free.push_back({x, part.left});
        }
        // The maximum keeps x from moving back: after a span [0, 10), a span [2, 5) leaves x at
        // 10.
        x = std::max(x, part.right);
    }
    if (x < right) {
        free.push_back({x, right});
    }
    return free;
}

} // namespace zentu::analysis
