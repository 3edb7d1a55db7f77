#pragma once

#include "capture/image.h"

#include <cstdint>

namespace zentu {

// What the scroll frame commands remember between commands: the reference frame and the header
// height and scrollbar width detected once per stream (-1 until detected).
struct ScrollAnalysisState {
    ImageRef previousFrameImage;
    std::int16_t cachedHeaderHeight = -1;
    std::int16_t cachedScrollbarWidth = -1;
    bool headerDetectionDone = false;

    // Back to the state of a new stream.
    void reset() { *this = ScrollAnalysisState{}; }
};

} // namespace zentu
