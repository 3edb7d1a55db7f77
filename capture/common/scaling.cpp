#include "capture/common/scaling.h"

#include <libyuv/scale_argb.h>
#include <string>

namespace zentu {

Result<std::shared_ptr<Image>> scaleToSize(const ImageView& source, int width, int height) {
    std::shared_ptr<Image> image = Image::allocateOnce(width, height);
    if (!image) {
        return Error::own("cannot allocate a " + sizeText(width, height) + " image");
    }
    // libyuv's "ARGB" is the byte order B, G, R, A in memory: exactly BGRX.
    const int failed = libyuv::ARGBScale(source.pixels, static_cast<int>(source.strideBytes),
                                         source.width, source.height, image->mutablePixels(),
                                         static_cast<int>(image->strideBytes()), width, height,
                                         libyuv::kFilterBox);
    if (failed != 0) {
        return Error::own("cannot scale a " + sizeText(source.width, source.height) + " image to " +
                          sizeText(width, height));
    }
    return image;
}

} // namespace zentu
