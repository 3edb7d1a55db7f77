#pragma once

#include "analysis/pixel_match.h"

#include <optional>

namespace zentu::analysis {

// Rows at the top and bottom of a scrolling region that do not scroll with its content.
struct FrozenEdges {
    int headerRows = 0;
    int footerRows = 0;
    bool operator==(const FrozenEdges&) const = default;
};

// The frozen header and footer of two frames between which the content moved up by `shift` rows
// (shift > 0), compared over columns [0, width). From each edge inwards, a row belongs to the
// frozen strip while it either stayed put or did not move with the content; the first row that
// moved with the content and changed ends the strip. Rows that fit both (a blank line) stay in
// the strip: stitching them as frozen or as content gives the same picture. A pager's prompt,
// whose text changes with the position, does not move with the content either, so it counts as
// footer. Each strip is at most a third of the height.
FrozenEdges detectFrozenEdges(const ImageView& earlier, const ImageView& later, int shift,
                              int width);

// How many columns at the right edge (at most a tenth of the width and 40) do not move with the
// content between rows [top, bottom) of the two frames: a scrollbar, whose thumb moves by other
// amounts than the page (often barely, on a long page) and whose arrow buttons stay put. Columns
// are taken from the right edge inwards; a run of up to six matching columns inside the bar (a
// plain border) does not end it. Where no such bar is found, a bar drawn at a device scale up to 4
// (up to 160 columns, gaps up to 24) is looked for, trusted only with a drawn bar's shape: flat
// track at the right edge, its left edge inside the strip.
int detectScrollbarColumns(const ImageView& earlier, const ImageView& later, int shift, int top,
                           int bottom);

// The content area of two frames of the same size between which the content moved up by `shift`
// rows: the scrollbar columns found over the rows inside a first guess of the frozen strips
// (made without the columns a scrollbar may occupy), then the frozen strips over the remaining
// columns. None when the frames differ in size, shift is not positive, or fewer rows than the
// shift plus 16 would remain between the strips.
std::optional<ContentArea> detectContentArea(const ImageView& earlier, const ImageView& later,
                                             int shift);

} // namespace zentu::analysis
