#include "stream/encoded_frame_cache.h"

namespace zentu {

std::optional<EncodedImage> EncodedFrameCache::encode(const ImageRef& image,
                                                      const ImageEncoder& encode) {
    if (image && image == image_ && &encode == encoder_) {
        return bytes_;
    }
    std::optional<EncodedImage> bytes = encode(image->view());
    if (bytes) {
        image_ = image;
        encoder_ = &encode;
        bytes_ = *bytes;
    }
    return bytes;
}

} // namespace zentu
