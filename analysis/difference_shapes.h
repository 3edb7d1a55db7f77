#pragma once

#include "analysis/pixel_match.h"
#include "analysis/view_rect.h"

#include <span>
#include <vector>

namespace zentu::analysis {

// What the pixels that do not fit at a shift are, sorted by their shape and by whether they
// stayed put in the view.
struct DifferenceShapes {
    // Parts that stayed where they were in the view while the content moved under them (a
    // floating button, a banner, an overlay scrollbar's thumb, a sticky head), in view
    // coordinates: they cover the content in both frames.
    std::vector<ViewRect> floating;
    // A connected difference the size of an object that nothing explains (something that
    // appeared, went or changed in one frame only): the seam must not pass however small it is.
    bool objectShaped = false;
};

// Side of the square cells differences are grouped in.
inline constexpr int differenceCellSize = 4;
// A difference is the size of an object when its cells span at least this many cells each way...
inline constexpr int objectSpanCells = 3;
// ...and it holds at least this many cells (a text caret's thin line does not).
inline constexpr int objectMinCells = 6;
// Floating parts may cover at most this fraction of the overlap: more, and the frames do not
// show enough of the content to tell.
inline constexpr double maxFloatingFraction = 0.25;

// Groups the pixels of the overlap (inside the area) that differ when the later frame's content
// is taken to have moved up by `shift` rows into connected groups of cells. A group at least
// half of whose differing pixels show in the later frame what the earlier one showed at the same
// place (or the reverse for the earlier frame's rows), in a colour other than the background, is
// a floating part; any other group of an
// object's size is reported as such. Too large a floating cover counts as objectShaped as well.
// Differences in the later frame's rows inside `changing` (parts seen to change with no scroll:
// an animated widget) are left out.
DifferenceShapes shapeDifferences(const ImageView& earlier, const ImageView& later,
                                  const ContentArea& area, int shift,
                                  std::span<const ViewRect> changing = {});

// The parts of the area that differ between two frames of the same place (no scroll between
// them), as rects with soft edges: what changes by itself (a spinner, a ticker, a progress bar, a
// picture fading in). None when they cover more than maxFloatingFraction of the area: then the
// content itself moved or changed.
std::vector<ViewRect> changedInPlace(const ImageView& before, const ImageView& after,
                                     const ContentArea& area);

} // namespace zentu::analysis
