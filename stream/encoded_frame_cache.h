#pragma once

#include "capture/display_screenshot.h"

#include <optional>

namespace zentu {

// The last frame a frame command encoded, and its bytes. The store keeps handing out the same
// frame while the screen is idle, and the encoders are pure, so a host polling an unchanged
// screen gets the same bytes again without a second encode. Used from the command loop only.
class EncodedFrameCache {
  public:
    // The bytes of `image` by `encode`: from the cache when the last successful encode was of
    // this very frame by this very encoder, else freshly encoded (and kept when it succeeds).
    std::optional<EncodedImage> encode(const ImageRef& image, const ImageEncoder& encode);

  private:
    // Holding the frame keeps its address from being reused by a later one.
    ImageRef image_;
    const ImageEncoder* encoder_ = nullptr;
    EncodedImage bytes_;
};

} // namespace zentu
