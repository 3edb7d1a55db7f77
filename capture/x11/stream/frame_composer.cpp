/*
 * Builds one output frame from a grab: it allocates an image, blackens the parts the grab will not
 * cover and scales the grab into its placement. With no grab, or a geometry without a grabbed
 * rectangle, the whole frame is black. Each call allocates its own image, so a frame handed out
 * earlier is not written again.
 */
#include "capture/x11/stream/frame_composer.h"

#include <cstring>
#include <libyuv/scale_argb.h>
#include <string>

namespace zentu::x11 {

namespace {

constexpr std::size_t bytesPerPixel = 4;

// Zeroes all four bytes of each pixel, the fourth included. The area is not clipped, so it must
// lie inside the image. An area 10 pixels wide at x = 5 clears 40 bytes per row, from byte 20 on.
void fillBlack(Image& image, const Rect& area) {
    if (area.empty()) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(area.width) * bytesPerPixel;
    for (std::int64_t y = area.y; y < area.bottom(); ++y) {
        std::memset(image.mutableRow(static_cast<int>(y)) +
                        static_cast<std::size_t>(area.x) * bytesPerPixel,
                    0, rowBytes);
    }
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

Result<std::shared_ptr<Image>> composeFrame(const std::optional<ImageView>& grabbed,
                                            const StreamGeometry& geometry) {
    std::shared_ptr<Image> frame = Image::allocate(geometry.outputWidth, geometry.outputHeight);
    if (!frame) {
        return Error::platform("cannot allocate a " +
                               sizeText(geometry.outputWidth, geometry.outputHeight) + " frame");
    }
    const Rect whole{0, 0, geometry.outputWidth, geometry.outputHeight};
    if (!grabbed || !geometry.grabbed) {
        fillBlack(*frame, whole);
        return frame;
    }
    const Rect& place = geometry.placement;
    // Only the margins need clearing, because the scaler writes the placement itself. A 100x100
    // frame with a 100x50 placement at y = 25 leaves rows 0 to 24 and 75 to 99 to fill.
    for (const Rect& margin : subtract(whole, place)) {
        fillBlack(*frame, margin);
    }
    // libyuv's "ARGB" is B, G, R, A in memory: the BGRX layout of the grab. Box filtering averages
    // every source pixel an output pixel covers, which keeps text readable when shrinking; an
    // equal size is a plain copy.
    std::uint8_t* target = frame->mutableRow(static_cast<int>(place.y)) +
                           static_cast<std::size_t>(place.x) * bytesPerPixel;
    const int failed = libyuv::ARGBScale(
        grabbed->pixels, static_cast<int>(grabbed->strideBytes), grabbed->width, grabbed->height,
        target, static_cast<int>(frame->strideBytes()), static_cast<int>(place.width),
        static_cast<int>(place.height), libyuv::kFilterBox);
    if (failed != 0) {
        return Error::platform(
            "cannot scale a " + sizeText(grabbed->width, grabbed->height) + " grab to " +
            sizeText(static_cast<int>(place.width), static_cast<int>(place.height)));
    }
    return frame;
}

} // namespace zentu::x11
