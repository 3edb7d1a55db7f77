#include "capture/x11/scaling.h"

#include <libyuv/scale_argb.h>
#include <string>

namespace zentu::x11 {

Result<std::shared_ptr<Image>> scaleToSize(const ImageView& source, int width, int height) {
    std::shared_ptr<Image> image = Image::allocateOnce(width, height);
    if (!image) {
        return Error::platform("cannot allocate a " + std::to_string(width) + "x" +
                               std::to_string(height) + " image");
    }
    // libyuv's "ARGB" is the byte order B, G, R, A in memory: exactly BGRX.
    const int failed = libyuv::ARGBScale(source.pixels, static_cast<int>(source.strideBytes),
                                         source.width, source.height, image->mutablePixels(),
                                         static_cast<int>(image->strideBytes()), width, height,
                                         libyuv::kFilterBox);
    if (failed != 0) {
        return Error::platform("cannot scale a " + std::to_string(source.width) + "x" +
                               std::to_string(source.height) + " image to " +
                               std::to_string(width) + "x" + std::to_string(height));
    }
    return image;
}

} // namespace zentu::x11
