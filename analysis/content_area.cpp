#include "analysis/content_area.h"

#include <algorithm>
#include <vector>

namespace zentu::analysis {
namespace {

constexpr int maxScrollbarColumns = 40;
constexpr int scrollbarGapColumns = 6;
// How much darker than a track its edge line may be, and must be in some channel, and how wide
// it may be (a line drawn at device scale 4).
constexpr int maxEdgeColumns = 4;
constexpr int maxEdgeShadeDifference = 16;
constexpr int minEdgeShadeDifference = 2;
// The largest device scale whose scrollbar is looked for (four times the limits above).
constexpr int widestScrollbarScale = 4;
constexpr int minContentRowsBeyondShift = 16;

int scrollbarStrip(int width) {
    return std::min(width / 10, maxScrollbarColumns);
}

// Scrollbars are drawn, not re-rasterised content: their pixels repeat exactly, and the shades
// of a track and its buttons may lie closer together than anti-aliasing noise.
constexpr int scrollbarTolerance = 2;

bool scrollbarPixelsEqual(const std::uint8_t* a, const std::uint8_t* b) {
    for (int channel = 0; channel < 3; ++channel) {
        const int difference =
            a[channel] > b[channel] ? a[channel] - b[channel] : b[channel] - a[channel];
        if (difference > scrollbarTolerance) {
            return false;
        }
    }
    return true;
}

// Whether column x holds one colour, `colour`, in every row of [top, bottom) of the frame.
bool columnIsFlat(const ImageView& frame, int x, int top, int bottom, const std::uint8_t* colour) {
    for (int y = top; y < bottom; ++y) {
        if (!scrollbarPixelsEqual(frame.row(y) + static_cast<std::size_t>(x) * 4, colour)) {
            return false;
        }
    }
    return true;
}

// Whether column x is one colour, `colour`, in every row of [top, bottom) of both frames.
bool flatInBoth(const ImageView& earlier, const ImageView& later, int x, int top, int bottom,
                const std::uint8_t* colour) {
    return columnIsFlat(earlier, x, top, bottom, colour) &&
           columnIsFlat(later, x, top, bottom, colour);
}

// A track's edge line: a shade darker than the track by a little (GTK draws one down the left of
// its trough), never the lighter page beside a bar.
bool edgeShadeOf(const std::uint8_t* edge, const std::uint8_t* track) {
    bool darker = false;
    for (int channel = 0; channel < 3; ++channel) {
        const int difference = track[channel] - edge[channel];
        if (difference < 0 || difference > maxEdgeShadeDifference) {
            return false;
        }
        darker = darker || difference >= minEdgeShadeDifference;
    }
    return darker;
}

// The bar's track inside the columns found, where a border line of the window is the outermost
// column: the flat column nearest the found columns' left edge, or none.
const std::uint8_t* innerTrack(const ImageView& earlier, const ImageView& later, int top,
                               int bottom, int columns) {
    const int width = std::min(earlier.width, later.width);
    for (int i = columns - 1; i >= 1; --i) {
        const int x = width - 1 - i;
        const std::uint8_t* colour = later.row(top) + static_cast<std::size_t>(x) * 4;
        if (flatInBoth(earlier, later, x, top, bottom, colour)) {
            return colour;
        }
    }
    return nullptr;
}

// An overlay scrollbar (GTK's, shown while the pointer rests over it) draws its thumb narrower
// than its track, with track on both sides. The track's columns left of the thumb are one flat
// colour in both frames, so nothing in them looks still while the page moves; they belong to the
// bar when they hold exactly the colour its outermost column shows from top to bottom. Where the
// outermost column is a window's border line instead (mousepad's), the track's colour is the one
// a flat column inside the bar shows, and the track's own edge line belongs to the bar as well.
int withFlatTrackOnTheLeft(const ImageView& earlier, const ImageView& later, int top, int bottom,
                           int columns, int strip) {
    const int width = std::min(earlier.width, later.width);
    const std::uint8_t* outermost = later.row(top) + static_cast<std::size_t>(width - 1) * 4;
    if (!flatInBoth(earlier, later, width - 1, top, bottom, outermost)) {
        return columns;
    }
    const int found = columns;
    while (columns < strip &&
           flatInBoth(earlier, later, width - 1 - columns, top, bottom, outermost)) {
        ++columns;
    }
    const std::uint8_t* track = innerTrack(earlier, later, top, bottom, found);
    if (columns > found || track == nullptr || scrollbarPixelsEqual(track, outermost)) {
        return columns;
    }
    while (columns < strip && flatInBoth(earlier, later, width - 1 - columns, top, bottom, track)) {
        ++columns;
    }
    for (int edge = 0; edge < maxEdgeColumns && columns > found && columns < strip; ++edge) {
        const int x = width - 1 - columns;
        const std::uint8_t* colour = later.row(top) + static_cast<std::size_t>(x) * 4;
        if (!edgeShadeOf(colour, track) || !flatInBoth(earlier, later, x, top, bottom, colour)) {
            break;
        }
        ++columns;
    }
    return columns;
}

} // namespace

FrozenEdges detectFrozenEdges(const ImageView& earlier, const ImageView& later, int shift,
                              int width) {
    const int height = std::min(earlier.height, later.height);
    width = std::min({width, earlier.width, later.width});
    FrozenEdges edges;
    if (shift <= 0 || width <= 0 || height <= 0) {
        return edges;
    }
    const int maxRows = height / 3;
    // Header: later row y shows what earlier row y + shift showed when it moved with the content.
    for (int y = 0; y < maxRows; ++y) {
        const bool stayed = rowsEqual(earlier, y, later, y, width);
        const bool moved = y + shift < height && rowsEqual(earlier, y + shift, later, y, width);
        if (moved && !stayed) {
            break;
        }
        edges.headerRows = y + 1;
    }
    // Footer: earlier row y shows what later row y - shift shows when it moved with the content.
    for (int y = height - 1; y >= height - maxRows; --y) {
        const bool stayed = rowsEqual(earlier, y, later, y, width);
        const bool moved = y - shift >= 0 && rowsEqual(earlier, y, later, y - shift, width);
        if (moved && !stayed) {
            break;
        }
        edges.footerRows = height - y;
    }
    return edges;
}

namespace {

// Per column of the strip at the right edge (index 0 = rightmost), the rows of [top, bottom) that
// did not move along with the content.
std::vector<int> unmovedRowsPerColumn(const ImageView& earlier, const ImageView& later, int shift,
                                      int top, int bottom, int strip) {
    const int width = std::min(earlier.width, later.width);
    std::vector<int> unmoved(static_cast<std::size_t>(strip), 0);
    for (int y = top; y + shift < bottom; ++y) {
        const std::uint8_t* laterRow = later.row(y);
        const std::uint8_t* earlierRow = earlier.row(y + shift);
        for (int i = 0; i < strip; ++i) {
            const std::size_t x = static_cast<std::size_t>(width - 1 - i) * 4;
            if (!scrollbarPixelsEqual(laterRow + x, earlierRow + x)) {
                ++unmoved[static_cast<std::size_t>(i)];
            }
        }
    }
    return unmoved;
}

// The columns up to the last unmoved one of the run that starts at column `from`, runs of up to
// `gap` columns that moved along inside it allowed; `from` when none is unmoved that close.
int unmovedRunEnd(const std::vector<int>& unmoved, int from, int gap) {
    int columns = from;
    int moved = 0;
    for (int i = from; i < static_cast<int>(unmoved.size()); ++i) {
        if (unmoved[static_cast<std::size_t>(i)] > 0) {
            columns = i + 1;
            moved = 0;
        } else if (++moved > gap) {
            break;
        }
    }
    return columns;
}

// The flat columns at the right edge, at most `strip`: each one colour from top to bottom in both
// frames (a bar's track beside its thumb, or a window's border line and then the track).
int flatTrackOnTheRight(const ImageView& earlier, const ImageView& later, int top, int bottom,
                        int strip) {
    const int width = std::min(earlier.width, later.width);
    int columns = 0;
    while (columns < strip) {
        const int x = width - 1 - columns;
        if (!flatInBoth(earlier, later, x, top, bottom,
                        later.row(top) + static_cast<std::size_t>(x) * 4)) {
            break;
        }
        ++columns;
    }
    return columns;
}

// A scrollbar drawn at a device scale above 1 (wider than 40 columns, its thumb and arrows inset
// by more than a plain border from the right edge), looked for when none of scale 1's size is
// found: flat track at the right edge, then columns that did not move along, then flat track up to
// the bar's left edge, which must show inside the strip (flat colour up to its end is page margin).
int scaledScrollbarColumns(const ImageView& earlier, const ImageView& later, int shift, int top,
                           int bottom) {
    const int width = std::min(earlier.width, later.width);
    const int strip = std::min(width / 10, maxScrollbarColumns * widestScrollbarScale);
    if (strip <= maxScrollbarColumns) {
        return 0;
    }
    const int margin = flatTrackOnTheRight(earlier, later, top, bottom, strip);
    if (margin == 0 || margin >= strip) {
        return 0;
    }
    const std::vector<int> unmoved =
        unmovedRowsPerColumn(earlier, later, shift, top, bottom, strip);
    if (unmoved[static_cast<std::size_t>(margin)] == 0) {
        return 0;
    }
    const int columns = unmovedRunEnd(unmoved, margin, scrollbarGapColumns * widestScrollbarScale);
    const int bar = withFlatTrackOnTheLeft(earlier, later, top, bottom, columns, strip);
    return bar < strip ? bar : 0;
}

// The scrollbar as the frame commands' limits find it: at most 40 columns, gaps of at most six.
int scaleOneScrollbarColumns(const ImageView& earlier, const ImageView& later, int shift, int top,
                             int bottom) {
    const int strip = scrollbarStrip(std::min(earlier.width, later.width));
    const std::vector<int> unmoved =
        unmovedRowsPerColumn(earlier, later, shift, top, bottom, strip);
    const int columns = unmovedRunEnd(unmoved, 0, scrollbarGapColumns);
    if (columns == 0) {
        return 0;
    }
    return withFlatTrackOnTheLeft(earlier, later, top, bottom, columns, strip);
}

} // namespace

int detectScrollbarColumns(const ImageView& earlier, const ImageView& later, int shift, int top,
                           int bottom) {
    const int height = std::min(earlier.height, later.height);
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    if (shift <= 0 || scrollbarStrip(std::min(earlier.width, later.width)) <= 0 ||
        bottom - shift <= top) {
        return 0;
    }
    const int columns = scaleOneScrollbarColumns(earlier, later, shift, top, bottom);
    return columns > 0 ? columns : scaledScrollbarColumns(earlier, later, shift, top, bottom);
}

std::optional<ContentArea> detectContentArea(const ImageView& earlier, const ImageView& later,
                                             int shift) {
    if (earlier.width != later.width || earlier.height != later.height || shift <= 0) {
        return std::nullopt;
    }
    const int width = earlier.width;
    const int height = earlier.height;
    const FrozenEdges guess =
        detectFrozenEdges(earlier, later, shift, width - scrollbarStrip(width));
    const int scrollbar =
        detectScrollbarColumns(earlier, later, shift, guess.headerRows, height - guess.footerRows);
    const FrozenEdges edges = detectFrozenEdges(earlier, later, shift, width - scrollbar);
    const ContentArea area{edges.headerRows, height - edges.footerRows, width - scrollbar};
    if (area.height() < shift + minContentRowsBeyondShift || area.width <= 0) {
        return std::nullopt;
    }
    return area;
}

} // namespace zentu::analysis
