#pragma once

#include "capture/image.h"

#include <cstdint>

namespace zentu::analysis {

// Largest difference in any colour channel at which two pixels still count as equal: the
// anti-aliasing and colour rounding one drawing of the same content can show against another.
inline constexpr int pixelTolerance = 24;

// The part of a scrolling region's frames that scrolls: rows [top, bottom), columns [0, width).
// Above it lies the frozen header, below it the frozen footer, right of it the scrollbar.
struct ContentArea {
    int top = 0;
    int bottom = 0;
    int width = 0;

    int height() const { return bottom - top; }
    bool operator==(const ContentArea&) const = default;
};

// How many of the first `width` pixels of two BGRX rows differ by more than pixelTolerance in
// any of blue, green and red; the padding byte is ignored.
int differingPixels(const std::uint8_t* rowA, const std::uint8_t* rowB, int width);

// Whether row yA of a and row yB of b agree over columns [0, width) within pixelTolerance.
inline bool rowsEqual(const ImageView& a, int yA, const ImageView& b, int yB, int width) {
    return differingPixels(a.row(yA), b.row(yB), width) == 0;
}

} // namespace zentu::analysis
