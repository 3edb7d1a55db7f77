#pragma once

#include "capture/display_screenshot.h"

namespace zentu {

// The file formats a frame command can ask for.
enum class FrameFormat { png, jpeg };

// The last frame a frame command encoded, and its bytes. The store keeps handing out the same
// frame while the screen is idle, and the encoders are pure, so a host polling an unchanged
// screen gets the same bytes again without a second encode. Used from the command loop only.
class EncodedFrameCache {
  public:
    // The bytes of `image` in `format`, made by `encode` (the encoder of that format): from the
    // cache when the last successful encode was of this very frame in this format, else freshly
    // encoded (and kept when it succeeds).
    Result<EncodedImage> encode(const ImageRef& image, FrameFormat format,
                                const ImageEncoder& encode);

  private:
    // Holding the frame keeps its address from being reused by a later one.
    ImageRef image_;
    FrameFormat format_ = FrameFormat::png;
    EncodedImage bytes_;
};

} // namespace zentu
