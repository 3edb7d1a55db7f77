#pragma once

// A region of the screen as an image of its own: the part a grab could show, placed on black
// where the region reaches beyond it, at the size asked.

#include "capture/common/rect.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <memory>

namespace zentu {

// The image of `region` at width x height, from `shown`, which holds the pixels of
// `shownArea` (same coordinates as the region). What the region holds outside shownArea is
// black. One copy, plus one scaling pass when the size differs from the region's.
Result<ImageRef> regionFrom(const ImageView& shown, const Rect& shownArea, const Rect& region,
                            std::int64_t width, std::int64_t height);

} // namespace zentu
