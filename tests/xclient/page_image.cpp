/*
 * Rasterizes the page model into an RGBA image, painting its rectangles in order, so a later one
 * covers an earlier one.
 */
#include "tests/xclient/page_image.h"

#include <algorithm>

namespace zentu::testwin {

test::DecodedImage pageImage(const PageModel& page, int width) {
    const int height = page.height();
    test::DecodedImage image{width, height, {}};
    // The background, white and opaque.
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0xff);
    for (const PageRect& rect : page.rectsInRows(0, height)) {
        for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, height); ++y) {
            for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, width); ++x) {
                // Four bytes a pixel, row by row: at width 400, x 3, y 2 the index is (2 * 400 +
                // 3) * 4 = 3212. The fourth byte keeps its 0xff.
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
                image.rgba[at] = static_cast<std::uint8_t>(rect.rgb >> 16);
                image.rgba[at + 1] = static_cast<std::uint8_t>(rect.rgb >> 8);
                image.rgba[at + 2] = static_cast<std::uint8_t>(rect.rgb);
            }
        }
    }
    return image;
}

} // namespace zentu::testwin
