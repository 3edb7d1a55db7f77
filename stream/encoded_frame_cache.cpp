/*
 * Compares frame pointers, not pixels, to decide whether the last encoded bytes can be returned
 * again.
 */
#include "stream/encoded_frame_cache.h"

namespace zentu {

Result<EncodedImage> EncodedFrameCache::encode(const ImageRef& image, FrameFormat format,
                                               const ImageEncoder& encode) {
    // Without the null check, a missing image would match the initially empty image_.
    if (image && image == image_ && format == format_) {
        return bytes_;
    }
    Result<EncodedImage> bytes = encode(image->view());
    if (bytes) {
        image_ = image;
        format_ = format;
        bytes_ = *bytes;
    }
    return bytes;
}

} // namespace zentu
