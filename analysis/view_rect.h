#pragma once

#include <span>
#include <vector>

namespace zentu::analysis {

// A rectangle of a scrolled region's view: columns [left, right), rows [top, bottom).
struct ViewRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool containsRow(int y) const { return y >= top && y < bottom; }
    bool operator==(const ViewRect&) const = default;
};

// A run of columns [left, right) of one row.
struct ColumnSpan {
    int left = 0;
    int right = 0;
    bool operator==(const ColumnSpan&) const = default;
};

// The parts of columns [left, right) of row y that none of the rectangles covers, left to right.
std::vector<ColumnSpan> uncoveredSpans(std::span<const ViewRect> rects, int y, int left, int right);

} // namespace zentu::analysis
