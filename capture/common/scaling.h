#pragma once

// Scaling of whole BGRX images to an output size.

#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentu {

// Where scaled pixels go: width x height BGRX pixels at `pixels`, rows `strideBytes` apart
// (a whole image, or a rectangle inside a larger frame).
struct ScaleTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t strideBytes = 0;
};

// Writes the view scaled to the target's size: a box filter where the library has one for the
// ratio (each output pixel averages the source pixels it covers, which keeps text legible when
// shrinking), bilinear otherwise, a plain copy when the sizes match. Every pair of positive sizes
// up to the image limits is scaled; none can reach a path the library only asserts about.
Status scaleInto(const ImageView& source, const ScaleTarget& target);

// A new width x height image holding the view scaled as scaleInto does.
Result<std::shared_ptr<Image>> scaleToSize(const ImageView& source, int width, int height);

} // namespace zentu
