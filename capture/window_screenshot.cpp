/*
 * Gets a window's image from the screen source, scales it only when the requested size differs
 * from the window's own, and encodes it; the first step to fail ends the capture with its error.
 */
#include "capture/window_screenshot.h"

#include "capture/common/scaling.h"

namespace zentu {

Result<EncodedImage> captureWindow(ScreenSource& source, const std::string& id, WindowPart part,
                                   std::optional<std::int64_t> width,
                                   std::optional<std::int64_t> height,
                                   const ImageEncoder& encodePng) {
    Result<ImageRef> image = source.windowImage(id, part == WindowPart::withFrame);
    if (!image) {
        return image.error();
    }
    // Each side falls back separately, so an 800x600 window asked only for width 400 gives
    // 400x600, not 400x300.
    const std::int64_t outputWidth = width.value_or((*image)->width());
    const std::int64_t outputHeight = height.value_or((*image)->height());
    if (outputWidth == (*image)->width() && outputHeight == (*image)->height()) {
        return encodedPng((*image)->view(), encodePng);
    }
    // Checked while still 64-bit, before the casts to int below.
    if (Status size = checkOutputSize(outputWidth, outputHeight); !size) {
        return size.error();
    }
    Result<std::shared_ptr<Image>> scaled = scaleToSize(
        (*image)->view(), static_cast<int>(outputWidth), static_cast<int>(outputHeight));
    if (!scaled) {
        return scaled.error();
    }
    return encodedPng((*scaled)->view(), encodePng);
}

} // namespace zentu
