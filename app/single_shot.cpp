#include "app/single_shot.h"

#include "app/png_output.h"
#include "app/scroll_capture_mode.h"
#include "capture/region_screenshot.h"
#include "capture/window_screenshot.h"

namespace zentu {

namespace {

// The PNG the options ask for: the window by its id, else the region, else the display.
Result<EncodedImage> capture(ScreenSource& source, const ProcessOptions& options,
                             const ImageEncoder& encodePng) {
    if (options.windowId) {
        return captureWindow(source, *options.windowId,
                             options.windowContentOnly ? WindowPart::contentOnly
                                                       : WindowPart::withFrame,
                             options.outputWidth, options.outputHeight, encodePng);
    }
    if (options.scrollRegion) {
        const std::optional<Rect> region = parseRegion(*options.scrollRegion);
        if (!region) {
            return Error::own(regionSyntaxMessage);
        }
        return captureRegion(source, *region, options.outputWidth, options.outputHeight, encodePng);
    }
    return captureDisplay(source, options.displayId.value_or(source.mainDisplayId()),
                          options.outputWidth, options.outputHeight, encodePng,
                          options.pixels.value_or(DefaultSize::layout));
}

} // namespace

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng) {
    if (refuseTerminal(outputFd, log)) {
        return 1;
    }
    return writePngOutput(outputFd, capture(source, options, encodePng), log);
}

} // namespace zentu
