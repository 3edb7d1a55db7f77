#pragma once

#include "capture/display_screenshot.h"

namespace zentu {

// "WxH+X+Y", as messages name a region.
std::string regionText(const Rect& region);

// The display the region overlaps most; null when it overlaps none.
const Display* displayUnder(const std::vector<Display>& displays, const Rect& region);

// Takes one screenshot of `region` (root pixels, as the window list gives windows) with the
// host's own windows left out, at width x height (each, when absent, the region's own size: in
// the layout, or with DefaultSize::native in the display's own pixels), as PNG bytes. The region is
// taken from the display it overlaps most; what lies outside that display is black. Errors: "the
// region WxH+X+Y lies outside every display", the content query's, the platform's, "PNG encode
// failed: ...".
Result<EncodedImage> captureRegion(ScreenSource& source, const Rect& region,
                                   std::optional<std::int64_t> width,
                                   std::optional<std::int64_t> height,
                                   const ImageEncoder& encodePng,
                                   DefaultSize rule = DefaultSize::layout);

} // namespace zentu
