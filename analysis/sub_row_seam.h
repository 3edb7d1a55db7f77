#pragma once

// Seams between frames of a resampled region. Where the compositor scales a window's buffer by a
// fraction (an output at 1.5 shows a buffer drawn at 2 by 3/4), content that moved a fraction of
// an output row shows resampled at another phase: no whole shift fits it exactly. Each pixel of
// the later frame then lies between the two earlier pixels that bracket its position, and the
// move is found to within half a row by where between them it lies.

#include "analysis/seam_search.h"

namespace zentu::analysis {

// How the later frame fits between the earlier one shifted by `shift` and by `shift` + 1.
struct SubRowFit {
    int shift = 0;
    // Where between the two the content lies, 0 to 1 (least squares over every channel).
    double phase = 0.0;
    // The fraction of the overlap's pixels whose channels all lie between the two earlier pixels,
    // widened by pixelTolerance; -1 where the shifts leave too little overlap.
    double bracketedFraction = -1.0;

    // The whole shift nearest to where the content lies.
    int nearestShift() const { return shift + (phase >= 0.5 ? 1 : 0); }
};

// The fit between `shift` and `shift` + 1 over every row of the overlap.
SubRowFit fitBetweenShifts(const ImageView& earlier, const ImageView& later,
                           const ContentArea& area, int shift);

// The seam within three rows of `centre`, for a region the compositor resamples: the best fit
// between two neighbouring shifts, stitched at the whole shift nearest to it, its equal fraction
// the bracketed one. Verified when at least verifiedEqualFraction of the overlap is bracketed and
// every fit that rounds to another shift brackets less: a seam known to within half an output
// row, equal within the resampling's own blur.
Seam findSubRowSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area,
                    int centre);

} // namespace zentu::analysis
