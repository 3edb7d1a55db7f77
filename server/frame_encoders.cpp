/*
 * Builds the default encoders, PNG first and JPEG second, each a lambda that passes just the image
 * on.
 */
#include "capture/encode/jpeg_encoder.h"
#include "capture/encode/png_encoder.h"
#include "server/server_context.h"

namespace zentu {

FrameEncoders FrameEncoders::standard() {
    return FrameEncoders{[](const ImageView& image) { return encodePNG(image); },
                         [](const ImageView& image) { return encodeJPEG(image); }};
}

} // namespace zentu
