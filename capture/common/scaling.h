#pragma once

// Scaling of whole BGRX images to an output size.

#include "capture/image.h"
#include "capture/result.h"

#include <memory>

namespace zentu {

// A new width x height image holding the view scaled with a box filter (each output pixel
// averages the source pixels it covers, which keeps text legible when shrinking), or a plain copy
// when the sizes match.
Result<std::shared_ptr<Image>> scaleToSize(const ImageView& source, int width, int height);

} // namespace zentu
