#pragma once

// How many wheel clicks move content by whole rows of a scaled output's pixels.
//
// On an output at a fractional scale a client draws at the next whole scale and the compositor
// resamples its buffer by scale / ceil(scale) (3/4 at 1.5, 5/8 at 1.25). A client scrolls by whole
// rows of its buffer: foot's 99 buffer rows a click at 1.5 are 74.25 output rows, a move no seam
// fits, and each frame shows the text resampled at another phase. A turn of a multiple of the
// ratio's denominator in clicks moves whole output rows whatever the client's rows per click (4
// clicks of foot: 297 rows), and frames a whole number of rows apart are resampled alike, so
// their seams are exact.

namespace zentu {

// Clicks that always move whole output rows at this scale: 1 at whole scales (and on X11), 4 at
// 1.5, 8 at 1.25, 3 at 4/3; 1 where no group of up to maxClicksPerGroup clicks does (a scale
// such as 1.3, where seams are then verified as they come).
int wholeRowClicks(double scale);

// The largest group wholeRowClicks gives: more clicks per turn would leave too little overlap
// between frames in small windows.
inline constexpr int maxClicksPerGroup = 8;

} // namespace zentu
