#include "capture/common/frame_composer.h"

#include <libyuv/scale_argb.h>
#include <string>

namespace zentu {

Result<std::shared_ptr<Image>> composeFrame(const std::optional<ImageView>& grabbed,
                                            const StreamGeometry& geometry) {
    std::shared_ptr<Image> frame = Image::allocate(geometry.outputWidth, geometry.outputHeight);
    if (!frame) {
        return Error::own("cannot allocate a " +
                          sizeText(geometry.outputWidth, geometry.outputHeight) + " frame");
    }
    if (!grabbed || !geometry.grabbed) {
        fillBlack(*frame, 0, 0, geometry.outputWidth, geometry.outputHeight);
        return frame;
    }
    const Rect& place = geometry.placement;
    for (const Rect& margin :
         subtract(Rect{0, 0, geometry.outputWidth, geometry.outputHeight}, place)) {
        fillBlack(*frame, margin.x, margin.y, margin.width, margin.height);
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
        return Error::own("cannot scale a " + sizeText(grabbed->width, grabbed->height) +
                          " grab to " + sizeText(place.width, place.height));
    }
    return frame;
}

} // namespace zentu
