#pragma once

// Builds one output frame from the grabbed pixels: scaled into their place, black around them.

#include "capture/common/stream_geometry.h"
#include "capture/image.h"
#include "capture/result.h"

#include <memory>
#include <optional>

namespace zentu {

// A new output-sized frame: `grabbed` (the pixels of geometry.grabbed) scaled into
// geometry.placement with a box filter, every other pixel black. Without grabbed pixels the
// whole frame is black. A new image each call, so frames handed out earlier never change.
Result<std::shared_ptr<Image>> composeFrame(const std::optional<ImageView>& grabbed,
                                            const StreamGeometry& geometry);

} // namespace zentu
