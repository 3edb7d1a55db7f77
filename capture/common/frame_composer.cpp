/*
 * Allocates an output-sized frame, blackens the strips around the placement and scales the grabbed
 * pixels into the rest, so every pixel is written once the call succeeds.
 */
#include "capture/common/frame_composer.h"

#include "capture/common/scaling.h"

namespace zentu {

Result<std::shared_ptr<Image>> composeFrame(const std::optional<ImageView>& grabbed,
                                            const StreamGeometry& geometry) {
    std::shared_ptr<Image> frame = Image::allocate(geometry.outputWidth, geometry.outputHeight);
    if (!frame) {
        return Error::own("cannot allocate a " +
                          sizeText(geometry.outputWidth, geometry.outputHeight) + " frame");
    }
    // Without a grabbed part the plan's placement is empty too, so there is nothing to scale into.
    if (!grabbed || !geometry.grabbed) {
        fillBlack(*frame, 0, 0, geometry.outputWidth, geometry.outputHeight);
        return frame;
    }
    const Rect& place = geometry.placement;
    // For an 800x600 output with an 800x450 placement at 0,75 this blackens two 800x75 strips, at
    // y 0 and y 525.
    for (const Rect& margin :
         subtract(Rect{0, 0, geometry.outputWidth, geometry.outputHeight}, place)) {
        fillBlack(*frame, margin.x, margin.y, margin.width, margin.height);
    }
    // Scaled into place with the shared scaler: a box filter when shrinking keeps text readable,
    // an equal size is a plain copy.
    const ScaleTarget target{frame->mutableRow(static_cast<int>(place.y)) +
                                 static_cast<std::size_t>(place.x) * bytesPerPixel,
                             static_cast<int>(place.width), static_cast<int>(place.height),
                             frame->strideBytes()};
    // The target starts at the placement's top left pixel but keeps the whole frame's stride, so
    // each row steps over the margins.
    if (Status scaled = scaleInto(*grabbed, target); !scaled) {
        return scaled.error();
    }
    return frame;
}

} // namespace zentu
