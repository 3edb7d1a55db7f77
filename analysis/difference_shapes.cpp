#include "analysis/difference_shapes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>

namespace zentu::analysis {
namespace {

// How many cells a floating part's rect grows beyond its soft edges over a shadow's faint tail.
constexpr int maxFadingEdgeCells = 5;

// The later frame's rows [top, bottom) laid over the earlier frame's rows `shift` further down.
struct Overlap {
    const ImageView& earlier;
    const ImageView& later;
    int top = 0;
    int bottom = 0;
    int width = 0;
    int shift = 0;
    // The colour most of the later frame shows: a pixel of it that stayed in place says nothing
    // (blank page stays blank wherever it moves).
    std::uint8_t background[4] = {0, 0, 0, 0};
    // Parts of the later frame seen to change with no scroll.
    std::span<const ViewRect> changing = {};

    const std::uint8_t* laterPixel(int x, int y) const {
        return later.row(y) + std::ptrdiff_t{4} * x;
    }
    const std::uint8_t* earlierPixel(int x, int y) const {
        return earlier.row(y) + std::ptrdiff_t{4} * x;
    }
};

// Which cells of the overlap hold a differing pixel, row of cells after row of cells.
struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> differs;

    bool at(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns && row < rows &&
               differs[static_cast<std::size_t>(row * columns + column)] != 0;
    }
};

bool insideAny(std::span<const ViewRect> rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(), [&](const ViewRect& rect) {
        return rect.containsRow(y) && x >= rect.left && x < rect.right;
    });
}

CellGrid differingCells(const Overlap& overlap) {
    CellGrid grid;
    grid.columns = (overlap.width + differenceCellSize - 1) / differenceCellSize;
    grid.rows = (overlap.bottom - overlap.top + differenceCellSize - 1) / differenceCellSize;
    grid.differs.assign(static_cast<std::size_t>(grid.columns * grid.rows), 0);
    for (int y = overlap.top; y < overlap.bottom; ++y) {
        const int row = (y - overlap.top) / differenceCellSize;
        for (int column = 0; column < grid.columns; ++column) {
            const int x = column * differenceCellSize;
            const int count = std::min(differenceCellSize, overlap.width - x);
            if (insideAny(overlap.changing, x, y)) {
                continue;
            }
            if (differingPixels(overlap.laterPixel(x, y),
                                overlap.earlierPixel(x, y + overlap.shift), count) != 0) {
                grid.differs[static_cast<std::size_t>(row * grid.columns + column)] = 1;
            }
        }
    }
    return grid;
}

// The extent, in cells, of some of a group's cells; empty until one is added.
struct CellBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right == 0; }
    void add(int column, int row) {
        left = empty() ? column : std::min(left, column);
        top = empty() ? row : std::min(top, row);
        bottom = std::max(bottom, row + 1);
        right = std::max(right, column + 1);
    }
};

// A connected group of differing cells: its extent in cells and what its differing pixels did.
struct Group {
    int cells = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::int64_t differing = 0;
    // Differing pixels the later frame shows as the earlier one did at the same place...
    std::int64_t stayedInLater = 0;
    // ...and those whose earlier pixel (shift rows further down) the later frame still shows there.
    std::int64_t stayedInEarlier = 0;
    // The cells holding such pixels: where each frame shows what stayed put. A part that moved
    // less than its own height between the frames, or a part of each frame close together, makes
    // one group of both; each frame's part is only its own cells.
    CellBounds laterCells;
    CellBounds earlierCells;
};

bool samePixel(const std::uint8_t* a, const std::uint8_t* b) {
    return differingPixels(a, b, 1) == 0;
}

// Whether a pixel that shows the same in both frames at one place is evidence of something
// staying there: not when it is the background colour.
bool stayedVisibly(const Overlap& overlap, const std::uint8_t* later, const std::uint8_t* earlier) {
    return samePixel(later, earlier) && !samePixel(later, overlap.background);
}

// The most common colour among a sparse grid of the later frame's pixels in the overlap.
void findBackground(Overlap& overlap) {
    std::map<std::uint32_t, int> counts;
    constexpr int gridStep = 7;
    for (int y = overlap.top; y < overlap.bottom; y += gridStep) {
        for (int x = 0; x < overlap.width; x += gridStep) {
            const std::uint8_t* pixel = overlap.laterPixel(x, y);
            ++counts[std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 |
                     std::uint32_t{pixel[2]} << 16];
        }
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != counts.end()) {
        for (int channel = 0; channel < 3; ++channel) {
            overlap.background[channel] =
                static_cast<std::uint8_t>(most->first >> (8 * channel) & 0xFF);
        }
    }
}

void countCellPixels(const Overlap& overlap, int column, int row, Group& group) {
    const int x0 = column * differenceCellSize;
    const int y0 = overlap.top + row * differenceCellSize;
    std::int64_t differing = 0;
    std::int64_t inLater = 0;
    std::int64_t inEarlier = 0;
    for (int y = y0; y < std::min(y0 + differenceCellSize, overlap.bottom); ++y) {
        for (int x = x0; x < std::min(x0 + differenceCellSize, overlap.width); ++x) {
            const int below = y + overlap.shift;
            if (samePixel(overlap.laterPixel(x, y), overlap.earlierPixel(x, below))) {
                continue;
            }
            ++differing;
            if (stayedVisibly(overlap, overlap.laterPixel(x, y), overlap.earlierPixel(x, y))) {
                ++inLater;
            } else if (stayedVisibly(overlap, overlap.laterPixel(x, below),
                                     overlap.earlierPixel(x, below))) {
                ++inEarlier;
            }
        }
    }
    group.differing += differing;
    group.stayedInLater += inLater;
    group.stayedInEarlier += inEarlier;
    // A pixel of moved text may show the same by chance: a cell is a frame's part when a good
    // share of its differences, and more of them than the other frame's, stayed there.
    if (inLater * 4 >= differing && inLater >= inEarlier && inLater > 0) {
        group.laterCells.add(column, row);
    }
    if (inEarlier * 4 >= differing && inEarlier >= inLater && inEarlier > 0) {
        group.earlierCells.add(column, row);
    }
}

// The group of differing cells connected (by edge or corner) to the start cell, each cell
// marked visited as it is taken.
Group collectGroup(const Overlap& overlap, const CellGrid& grid, int startColumn, int startRow,
                   std::vector<std::uint8_t>& visited) {
    Group group;
    group.left = startColumn;
    group.top = startRow;
    group.right = startColumn + 1;
    group.bottom = startRow + 1;
    std::vector<std::pair<int, int>> pending{{startColumn, startRow}};
    visited[static_cast<std::size_t>(startRow * grid.columns + startColumn)] = 1;
    while (!pending.empty()) {
        const auto [column, row] = pending.back();
        pending.pop_back();
        ++group.cells;
        group.left = std::min(group.left, column);
        group.top = std::min(group.top, row);
        group.right = std::max(group.right, column + 1);
        group.bottom = std::max(group.bottom, row + 1);
        countCellPixels(overlap, column, row, group);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const std::size_t index =
                    static_cast<std::size_t>((row + dy) * grid.columns + column + dx);
                if (grid.at(column + dx, row + dy) && visited[index] == 0) {
                    visited[index] = 1;
                    pending.emplace_back(column + dx, row + dy);
                }
            }
        }
    }
    return group;
}

// Cells' extent in view pixels, `down` rows lower, inside the area.
ViewRect cellsRect(const Overlap& overlap, const ContentArea& area, const CellBounds& cells,
                   int down) {
    return ViewRect{cells.left * differenceCellSize,
                    std::max(area.top, overlap.top + cells.top * differenceCellSize + down),
                    std::min(overlap.width, cells.right * differenceCellSize),
                    std::min(area.bottom, overlap.top + cells.bottom * differenceCellSize + down)};
}

// The group's extent in view pixels, `down` rows lower, inside the area.
ViewRect groupRect(const Overlap& overlap, const ContentArea& area, const Group& group, int down) {
    return cellsRect(overlap, area, CellBounds{group.left, group.top, group.right, group.bottom},
                     down);
}

// The rect widened by a cell for the soft edges (shadows, anti-aliasing) of what floats, inside
// the area.
ViewRect withSoftEdges(const Overlap& overlap, const ContentArea& area, const ViewRect& rect) {
    const int margin = differenceCellSize;
    return ViewRect{std::max(0, rect.left - margin), std::max(area.top, rect.top - margin),
                    std::min(overlap.width, rect.right + margin),
                    std::min(area.bottom, rect.bottom + margin)};
}

// Whether a pixel of columns [left, right) of view rows [top, bottom) shows the background exactly
// in one frame and, within the tolerance, a shade of it in the other, the frames laid as the seam
// lays them with the part `down` rows lower in the view: the fading tail of a shadow, lighter than
// the tolerance finds.
bool stripHasFaintTail(const Overlap& overlap, const ViewRect& strip, int down) {
    const int first = std::max(strip.top - down, overlap.top);
    const int last = std::min(strip.bottom - down, overlap.bottom);
    for (int y = first; y < last; ++y) {
        for (int x = std::max(strip.left, 0); x < std::min(strip.right, overlap.width); ++x) {
            const std::uint8_t* later = overlap.laterPixel(x, y);
            const std::uint8_t* earlier = overlap.earlierPixel(x, y + overlap.shift);
            const bool laterBackground =
                std::equal(overlap.background, overlap.background + 3, later);
            const bool earlierBackground =
                std::equal(overlap.background, overlap.background + 3, earlier);
            if (laterBackground != earlierBackground && samePixel(later, earlier)) {
                return true;
            }
        }
    }
    return false;
}

// The rect with soft edges, grown a cell at a time each way (up to maxFadingEdgeCells) while the
// cells around it hold a shadow's faint tail: at a device scale above 1 a shadow fades over more
// pixels than one cell.
ViewRect withFadingEdges(const Overlap& overlap, const ContentArea& area, const ViewRect& rect,
                         int down) {
    ViewRect grown = withSoftEdges(overlap, area, rect);
    const int step = differenceCellSize;
    for (int cell = 0; cell < maxFadingEdgeCells; ++cell) {
        const ViewRect before = grown;
        if (grown.top - step >= area.top &&
            stripHasFaintTail(overlap, {grown.left, grown.top - step, grown.right, grown.top},
                              down)) {
            grown.top -= step;
        }
        if (grown.bottom + step <= area.bottom &&
            stripHasFaintTail(overlap, {grown.left, grown.bottom, grown.right, grown.bottom + step},
                              down)) {
            grown.bottom += step;
        }
        if (grown.left - step >= 0 &&
            stripHasFaintTail(overlap, {grown.left - step, grown.top, grown.left, grown.bottom},
                              down)) {
            grown.left -= step;
        }
        if (grown.right + step <= overlap.width &&
            stripHasFaintTail(overlap, {grown.right, grown.top, grown.right + step, grown.bottom},
                              down)) {
            grown.right += step;
        }
        if (grown == before) {
            break;
        }
    }
    return grown;
}

// Whether columns [left, right) of rows [top, bottom) show the same in both frames at the same
// place: nearly all of the pixels that are not background in either frame (a rect's partial
// edge cells reach a little into the moving content).
bool stripStayed(const Overlap& overlap, int left, int right, int top, int bottom) {
    int visible = 0;
    int same = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint8_t* later = overlap.laterPixel(x, y);
            const std::uint8_t* earlier = overlap.earlierPixel(x, y);
            if (samePixel(later, overlap.background) && samePixel(earlier, overlap.background)) {
                continue;
            }
            ++visible;
            same += samePixel(later, earlier) ? 1 : 0;
        }
    }
    return visible > 0 && same * 10 >= visible * 9;
}

// The rect grown, a cell at a time each way, over what stayed put around it: a floating part
// of one flat colour taller than the shift matches itself inside, so only its edges differ.
ViewRect grownOverStillParts(const Overlap& overlap, const ContentArea& area, ViewRect rect) {
    const int step = differenceCellSize;
    for (bool grew = true; grew;) {
        grew = false;
        if (rect.top - step >= area.top &&
            stripStayed(overlap, rect.left, rect.right, rect.top - step, rect.top)) {
            rect.top -= step, grew = true;
        }
        if (rect.bottom + step <= area.bottom &&
            stripStayed(overlap, rect.left, rect.right, rect.bottom, rect.bottom + step)) {
            rect.bottom += step, grew = true;
        }
        if (rect.left - step >= 0 &&
            stripStayed(overlap, rect.left - step, rect.left, rect.top, rect.bottom)) {
            rect.left -= step, grew = true;
        }
        if (rect.right + step <= overlap.width &&
            stripStayed(overlap, rect.right, rect.right + step, rect.top, rect.bottom)) {
            rect.right += step, grew = true;
        }
    }
    return rect;
}

bool overlaps(const ViewRect& a, const ViewRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the rect lies within the rows of a part that changes by itself. A ticker's text moves
// sideways along its band: where it was in the earlier frame, far from where two later looks
// saw it, is still the ticker. The part's rows are those two looks saw differ, which may miss a
// cell of its edge.
bool withinRowsOf(const ViewRect& rect, const ViewRect& part) {
    return rect.top >= part.top - differenceCellSize &&
           rect.bottom <= part.bottom + differenceCellSize;
}

// Files one group: part of what changes by itself when it touches such a part (a spinner whose
// pixels changed only in part between two looks) or lies within its rows (a ticker's text),
// floating (with where it floats in the view) or, at an object's size, an object that nothing
// explains.
void fileGroup(const Overlap& overlap, const ContentArea& area, const Group& group,
               DifferenceShapes& shapes) {
    const ViewRect rect = withSoftEdges(overlap, area, groupRect(overlap, area, group, 0));
    if (std::any_of(overlap.changing.begin(), overlap.changing.end(), [&](const ViewRect& part) {
            return overlaps(rect, part) || withinRowsOf(rect, part);
        })) {
        shapes.floating.push_back(rect);
        return;
    }
    const std::int64_t explained = group.stayedInLater + group.stayedInEarlier;
    if (explained * 2 >= group.differing) {
        if (group.stayedInLater * 4 >= explained) {
            shapes.floating.push_back(withFadingEdges(
                overlap, area,
                grownOverStillParts(overlap, area, cellsRect(overlap, area, group.laterCells, 0)),
                0));
        }
        if (group.stayedInEarlier * 4 >= explained) {
            shapes.floating.push_back(withFadingEdges(
                overlap, area,
                grownOverStillParts(overlap, area,
                                    cellsRect(overlap, area, group.earlierCells, overlap.shift)),
                overlap.shift));
        }
        return;
    }
    if (group.right - group.left >= objectSpanCells &&
        group.bottom - group.top >= objectSpanCells && group.cells >= objectMinCells) {
        shapes.objectShaped = true;
    }
}

// Whether a cell of the later frame shows something other than the background exactly as the
// earlier frame showed it at the same place.
bool cellStayed(const Overlap& overlap, int x0, int y0, int bottom) {
    bool visible = false;
    for (int y = y0; y < std::min(y0 + differenceCellSize, bottom); ++y) {
        for (int x = x0; x < std::min(x0 + differenceCellSize, overlap.width); ++x) {
            if (!samePixel(overlap.laterPixel(x, y), overlap.earlierPixel(x, y))) {
                return false;
            }
            visible = visible || !samePixel(overlap.laterPixel(x, y), overlap.background);
        }
    }
    return visible;
}

// The view rows [top, bottom) that neither frame shows again at the shift: the content there
// moved by whole screens' parts, so what shows the same at the same place stayed put. Groups of
// such cells of an object's size are floating parts.
void findStillParts(const Overlap& overlap, int top, int bottom, DifferenceShapes& shapes) {
    CellGrid grid;
    grid.columns = (overlap.width + differenceCellSize - 1) / differenceCellSize;
    grid.rows = (bottom - top + differenceCellSize - 1) / differenceCellSize;
    grid.differs.assign(static_cast<std::size_t>(grid.columns * grid.rows), 0);
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            grid.differs[static_cast<std::size_t>(row * grid.columns + column)] = cellStayed(
                overlap, column * differenceCellSize, top + row * differenceCellSize, bottom);
        }
    }
    const Overlap band{overlap.earlier, overlap.later, top, bottom, overlap.width, 0};
    std::vector<std::uint8_t> visited(grid.differs.size(), 0);
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            if (!grid.at(column, row) ||
                visited[static_cast<std::size_t>(row * grid.columns + column)] != 0) {
                continue;
            }
            const Group group = collectGroup(band, grid, column, row, visited);
            if (group.right - group.left >= objectSpanCells &&
                group.bottom - group.top >= objectSpanCells && group.cells >= objectMinCells) {
                const ContentArea whole{top, bottom, overlap.width};
                shapes.floating.push_back(
                    withSoftEdges(band, whole, groupRect(band, whole, group, 0)));
            }
        }
    }
}

std::int64_t coveredPixels(const std::vector<ViewRect>& rects) {
    std::int64_t pixels = 0;
    for (const ViewRect& rect : rects) {
        pixels += std::int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
    }
    return pixels;
}

// Calls `take` with each connected group of the grid's differing cells, once.
template <class Take> void forEachGroup(const Overlap& overlap, const CellGrid& grid, Take take) {
    std::vector<std::uint8_t> visited(grid.differs.size(), 0);
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            if (grid.at(column, row) &&
                visited[static_cast<std::size_t>(row * grid.columns + column)] == 0) {
                take(collectGroup(overlap, grid, column, row, visited));
            }
        }
    }
}

// Whether the rects cover more than maxFloatingFraction of the overlap's rows and columns.
bool coverTooMuch(const std::vector<ViewRect>& rects, const Overlap& overlap) {
    const std::int64_t pixels = std::int64_t{overlap.width} * (overlap.bottom - overlap.top);
    return static_cast<double>(coveredPixels(rects)) >
           maxFloatingFraction * static_cast<double>(pixels);
}

} // namespace

DifferenceShapes shapeDifferences(const ImageView& earlier, const ImageView& later,
                                  const ContentArea& area, int shift,
                                  std::span<const ViewRect> changing) {
    DifferenceShapes shapes;
    Overlap overlap{earlier,
                    later,
                    std::max(area.top, 0),
                    std::min({area.bottom, earlier.height, later.height}) - shift,
                    std::min({area.width, earlier.width, later.width}),
                    shift};
    if (shift <= 0 || overlap.bottom <= overlap.top || overlap.width <= 0) {
        return shapes;
    }
    findBackground(overlap);
    overlap.changing = changing;
    forEachGroup(overlap, differingCells(overlap),
                 [&](const Group& group) { fileGroup(overlap, area, group, shapes); });
    // Rows only one of the two frames shows (a shift of more than half the area).
    const int unseenTop = overlap.bottom;
    const int unseenBottom = std::min(overlap.top + shift, overlap.bottom + shift);
    if (unseenBottom > unseenTop) {
        findStillParts(overlap, unseenTop, unseenBottom, shapes);
    }
    if (coverTooMuch(shapes.floating, overlap)) {
        shapes.objectShaped = true;
    }
    return shapes;
}

std::vector<ViewRect> changedInPlace(const ImageView& before, const ImageView& after,
                                     const ContentArea& area) {
    const Overlap sameplace{before,
                            after,
                            std::max(area.top, 0),
                            std::min({area.bottom, before.height, after.height}),
                            std::min({area.width, before.width, after.width}),
                            0};
    std::vector<ViewRect> changed;
    if (sameplace.bottom <= sameplace.top || sameplace.width <= 0) {
        return changed;
    }
    forEachGroup(sameplace, differingCells(sameplace), [&](const Group& group) {
        changed.push_back(withSoftEdges(sameplace, area, groupRect(sameplace, area, group, 0)));
    });
    if (coverTooMuch(changed, sameplace)) {
        changed.clear();
    }
    return changed;
}

} // namespace zentu::analysis
