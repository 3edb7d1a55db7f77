#pragma once

#include "analysis/pixel_match.h"
#include "analysis/view_rect.h"

#include <optional>
#include <span>
#include <vector>

namespace zentu::analysis {

// How well two frames fit at one vertical shift: the fraction of the pixels of their overlap
// (inside the content area) that are equal within pixelTolerance.
struct SeamFit {
    int shift = 0;
    double equalFraction = 0.0;
};

// The outcome of a seam search: the best shift and how well it fits, and whether that is good
// enough to stitch.
struct Seam {
    SeamFit fit;
    bool verified = false;
    // What floats over the content at that shift (view coordinates), left out of the fit: it
    // covers the content in both frames.
    std::vector<ViewRect> floating;

    // The seam of a frame that brings nothing new: no shift, taken as verified, the capture
    // stays where it is; `equalFraction` says how much of the overlap was equal.
    static Seam nothingNew(double equalFraction) {
        return Seam{SeamFit{0, equalFraction}, true, {}};
    }
};

// A seam is verified when at least this fraction of its overlap is equal...
inline constexpr double verifiedEqualFraction = 0.995;
// ...and the overlap is at least this many rows: fewer show too little to be sure of.
inline constexpr int minOverlapRows = 16;

// The fit at `shift` (content moved up by that many rows from earlier to later), over every
// row of the overlap, or every `rowStep`-th row, leaving out the pixels that lie under a floating
// part in either frame. Shifts outside [0, area height - minOverlapRows] fit nowhere (fraction -1).
SeamFit fitAtShift(const ImageView& earlier, const ImageView& later, const ContentArea& area,
                   int shift, int rowStep = 1, std::span<const ViewRect> floating = {});

// Shifts worth trying for two frames: where each of five bands of the later frame's content area
// registers in the earlier one. Bands that do not register (no texture, ambiguous, content that
// left the frame) give nothing.
std::vector<int> bandShiftCandidates(const ImageView& earlier, const ImageView& later,
                                     const ContentArea& area);

// Shifts in [1, maxShift] at which the overlap (every third row) fits nearly as well as a seam
// must, best first and at most maxExhaustiveCandidates: for content whose bands register
// ambiguously (repeated blocks, line-numbered code, a dark theme's faint text), where each band
// fits many places alike. A shift stops being tried as soon as it cannot fit well enough.
std::vector<int> exhaustiveShiftCandidates(const ImageView& earlier, const ImageView& later,
                                           const ContentArea& area, int maxShift);
inline constexpr std::size_t maxExhaustiveCandidates = 8;

// The best shift among the candidates (screened on every third row), refined by trying its
// neighbours within two rows over the whole overlap. Verified when it fits well enough and
// strictly better than every other shift within three rows: an overlap that fits equally at
// several shifts (blank, one flat colour, sparse marks) pins down none of them. What differs at
// the best shift is sorted by shape: floating parts are left out of the fit (and named in the
// seam), and a difference shaped like an object that nothing explains refuses the seam however
// small its share of the overlap.
// Parts of the later frame seen to change with no scroll (`changing`, view coordinates) are left
// out of the fit and of the shapes, and named among the seam's floating parts.
Seam findSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area,
              std::span<const int> candidates, std::span<const ViewRect> changing = {});

} // namespace zentu::analysis
