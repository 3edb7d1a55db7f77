#include "capture/common/region_image.h"
#include "capture/platform.h"

namespace zentu {

Result<ImageRef> ScreenSource::regionScreenshot(const Display& display, const Rect& region,
                                                const std::vector<Window>& excluded,
                                                std::int64_t width, std::int64_t height) {
    // The display at its own size in root pixels, so that the region's pixels map one to one.
    Result<ImageRef> whole = screenshot(display, excluded, display.width, display.height);
    if (!whole) {
        return whole.error();
    }
    return regionFrom((*whole)->view(), boundsOf(display), region, width, height);
}

Result<ImageRef> ScreenSource::windowImage(const std::string& /*id*/, bool /*withFrame*/) {
    return Error::own("this desktop gives no window's own pixels by its id; capture the "
                      "window's rectangle with --region (regioncapture) instead");
}

} // namespace zentu
