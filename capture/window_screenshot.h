#pragma once

#include "capture/display_screenshot.h"

#include <string>

namespace zentu {

// Which part of a window a capture gives.
enum class WindowPart { withFrame, contentOnly };

// Takes one image of the window the window list names `id`, its own pixels (covered parts
// included), at width x height (each, when absent, the window's own), as PNG bytes; or the
// platform's reason why it cannot ("PNG encode failed: ..." when encoding fails).
Result<EncodedImage> captureWindow(ScreenSource& source, const std::string& id, WindowPart part,
                                   std::optional<std::int64_t> width,
                                   std::optional<std::int64_t> height,
                                   const ImageEncoder& encodePng);

} // namespace zentu
