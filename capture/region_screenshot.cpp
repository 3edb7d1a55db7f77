/*
 * Lists the shareable content once, picks the display with the largest overlap from that list, has
 * the platform grab the region and encodes the result as PNG. Each failing step returns its error
 * at once, so an empty region never reaches the content query.
 */
#include "capture/region_screenshot.h"

#include "capture/common/output_pixels.h"

#include <string>

namespace zentu {

std::string regionText(const Rect& region) {
    return std::to_string(region.width) + "x" + std::to_string(region.height) + "+" +
           std::to_string(region.x) + "+" + std::to_string(region.y);
}

// The result points into `displays`, so it is valid only while that vector lives unchanged.
const Display* displayUnder(const std::vector<Display>& displays, const Rect& region) {
    const Display* best = nullptr;
    std::int64_t bestArea = 0;
    for (const Display& display : displays) {
        if (const std::optional<Rect> overlap = intersect(boundsOf(display), region)) {
            const std::int64_t area = overlap->width * overlap->height;
            // Strictly greater: of two displays with equal overlap, the first listed wins.
            if (area > bestArea) {
                best = &display;
                bestArea = area;
            }
        }
    }
    return best;
}

Result<EncodedImage> captureRegion(ScreenSource& source, const Rect& region,
                                   std::optional<std::int64_t> width,
                                   std::optional<std::int64_t> height,
                                   const ImageEncoder& encodePng, DefaultSize rule) {
    if (region.empty()) {
        return Error::own("the region " + regionText(region) + " is empty");
    }
    ContentReply reply = source.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    const Display* display = displayUnder(reply.content->displays, region);
    if (!display) {
        return Error::own("the region " + regionText(region) + " lies outside every display");
    }
    // The region's own pixels: as many as the display shows of it.
    const Rect local{region.x - display->x, region.y - display->y, region.width, region.height};
    const Rect own = rule == DefaultSize::native
                         ? outputPixelsOf(local, display->scale, display->scale)
                         : region;
    // Width and height fall back separately, so giving one does not keep the proportions: under
    // the layout rule, an 800x600 region with only width 400 comes out at 400x600.
    Result<ImageRef> image =
        source.regionScreenshot(*display, region, ownWindowsOf(*reply.content),
                                width.value_or(own.width), height.value_or(own.height));
    if (!image) {
        return image.error();
    }
    return encodedPng((*image)->view(), encodePng);
}

} // namespace zentu
