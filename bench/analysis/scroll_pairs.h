#pragma once

#include "capture/image.h"

#include <memory>

namespace zentu::bench {

// How the strip at the right edge is drawn in the two frames of a pair.
enum class ScrollbarKind {
    none,
    classic, // a grey track with a thumb at the scroll position: only the thumb's ends change
    overlay, // drawn over the content in the later frame only, as overlay scrollbars appear
};

// One pair of frames of a scrolling region cut from a tall page at a known shift.
struct PairRecipe {
    int regionWidth = 0;
    int regionHeight = 0;
    int earlierTop = 0; // the page row at the top of the earlier frame
    int shift = 0;      // the later frame shows the page from earlierTop + shift
    int headerRows = 0; // a toolbar drawn identically at the top of both frames
    int scrollbarColumns = 0;
    ScrollbarKind scrollbar = ScrollbarKind::none;
    int noise = 0; // each frame's channels disturbed independently by up to +-noise levels
};

struct FramePair {
    std::shared_ptr<Image> earlier;
    std::shared_ptr<Image> later;
};

// Cuts the two frames from the page (both views must lie inside it).
FramePair cutPair(const Image& page, const PairRecipe& recipe);

} // namespace zentu::bench
