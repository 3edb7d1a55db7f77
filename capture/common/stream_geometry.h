#pragma once

// Where a stream's source rectangle lies on the root, which part of it can be grabbed and where
// that part lands in each output frame. Pure, so the rounding and clipping are tested without a
// server.

#include "capture/common/rect.h"
#include "capture/platform.h"
#include "capture/result.h"

#include <optional>

namespace zentu {

// The plan every frame of one stream follows.
struct StreamGeometry {
    // The source rectangle in root pixels of the display's screen, edges rounded to the nearest
    // pixel (at least one pixel wide and high).
    Rect source;
    // The part of `source` inside both the display and its screen's root: the rectangle grabbed
    // each frame. None when nothing of the source lies on the display: every frame is black.
    std::optional<Rect> grabbed;
    // Where `grabbed`, scaled, lands in the output frame (output pixels); the rest is black.
    Rect placement;
    int outputWidth = 0;
    int outputHeight = 0;
};

// Done when the settings describe frames this program can make: an output size within the
// image limits and a source rectangle of finite numbers with a positive width and height;
// otherwise an error saying which value is wrong ("invalid output size 0x600").
Status checkStreamSettings(const StreamSettings& settings);

// The plan for checked settings on a screen whose root is `screenWidth` x `screenHeight`.
StreamGeometry planStreamGeometry(const StreamSettings& settings, std::int64_t screenWidth,
                                  std::int64_t screenHeight);

// The plan for checked settings where the source rectangle is in the display's own pixels and
// only the display can be grabbed (a Wayland output, a portal's monitor stream).
StreamGeometry planDisplayLocalGeometry(const StreamSettings& settings);

} // namespace zentu
