#include "capture/common/output_pixels.h"
#include "capture/common/region_image.h"
#include "capture/platform.h"

namespace zentu {

Result<ImageRef> ScreenSource::regionScreenshot(const Display& display, const Rect& region,
                                                const std::vector<Window>& excluded,
                                                std::int64_t width, std::int64_t height) {
    // The display at its own pixels, and the region in them with each edge where the compositor
    // draws it: on a scaled output the region keeps every pixel it shows until the one scaling
    // to the size asked (at scale 1 the pixels are the root's, one to one).
    const std::int32_t pixelWidth = pixelWidthOf(display), pixelHeight = pixelHeightOf(display);
    Result<ImageRef> whole = screenshot(display, excluded, pixelWidth, pixelHeight);
    if (!whole) {
        return whole.error();
    }
    const Rect local{region.x - display.x, region.y - display.y, region.width, region.height};
    const Rect pixels = outputPixelsOf(local, static_cast<double>(pixelWidth) / display.width,
                                       static_cast<double>(pixelHeight) / display.height);
    return regionFrom((*whole)->view(), Rect{0, 0, pixelWidth, pixelHeight}, pixels, width, height);
}

Result<ImageRef> ScreenSource::windowImage(const std::string& /*id*/, bool /*withFrame*/) {
    return Error::own("this desktop gives no window's own pixels by its id; capture the "
                      "window's rectangle with --region (regioncapture) instead");
}

} // namespace zentu
