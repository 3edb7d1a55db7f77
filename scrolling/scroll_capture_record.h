#pragma once

// How a scrolling capture ended, told to the host inside the PNG itself: a tEXt chunk, which
// every PNG decoder passes over, so a host that knows nothing of it reads the image as before.

#include "analysis/step_controller.h"
#include "scrolling/scroll_capture.h"

#include <string>
#include <string_view>

namespace zentu {

// The keyword of the text chunk.
inline constexpr std::string_view scrollCaptureKeyword = "zentu-scroll-capture";

// The chunk's text, one line of JSON: {"stoppedBecause":"endOfContent","steps":11,"rows":6000},
// with "seams":"approximate" after it when a seam was stitched to within half a row (an output
// at a fractional scale, whose compositor resamples the content), and "direction":"right" last for
// a sideways page (whose "rows" then counts its columns).
std::string scrollCaptureRecord(analysis::StopReason reason, int steps, int rows,
                                bool approximateSeams = false,
                                ScrollDirection direction = ScrollDirection::down);

// One line of JSON a host can parse for a running capture's progress:
// {"started":true,"steps":3,"rows":1840,"maxRows":84648,"verified":true,"lastShift":612,
// "encodedBytes":210431}.
std::string scrollProgressRecord(const ScrollProgress& progress);

} // namespace zentu
