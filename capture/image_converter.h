#pragma once

#include "capture/platform.h"

namespace zentu {

// The one long-lived converter from a stream's pixel buffers to shared images, made once at
// start-up. Buffers arrive already scaled to the output size in the server's BGRX layout, so
// conversion hands the pixels over without a copy; a buffer of another format gives none.
class ImageConverter {
  public:
    ImageRef toImage(const PixelBuffer& buffer) const {
        if (buffer.format != PixelFormat::bgrx || !buffer.pixels || buffer.pixels->width() <= 0 ||
            buffer.pixels->height() <= 0) {
            return nullptr;
        }
        return buffer.pixels;
    }
};

} // namespace zentu
