/*
 * Picks the capture that the options call for and hands its result to the PNG writer. A window or
 * a region comes back already encoded through `encodePng`, while a display is encoded by a band
 * sink as its rows arrive. A failure on any path travels as an error result to `writePngOutput`,
 * whose return value becomes the exit status.
 */
#include "app/single_shot.h"

#include "app/png_output.h"
#include "app/scroll_capture_mode.h"
#include "capture/encode/png_band_sink.h"
#include "capture/region_screenshot.h"
#include "capture/window_screenshot.h"

namespace zentu {

namespace {

// The PNG of one display, encoded band by band as the platform grabs it: no copy of the whole
// frame is made.
Result<EncodedImage> captureDisplayInBands(ScreenSource& source, const ProcessOptions& options) {
    Result<CaptureTarget> target = findCaptureTarget(source, options.displayId);
    if (!target) {
        return target.error();
    }
    const auto [width, height] =
        outputSizeFor(target->display, options.outputWidth, options.outputHeight,
                      options.pixels.value_or(DefaultSize::layout));
    png::PngBandSink sink;
    Status shot = source.screenshotInBands(target->display, target->excluded, width, height, sink);
    Result<EncodedImage> png = shot ? sink.finish() : Result<EncodedImage>(shot.error());
    // When the sink itself failed, its own reason replaces whichever error came back, from the
    // grab or from finish(). A grab that failed while the sink was sound keeps the source's error.
    if (!png && sink.failure()) {
        return Error{Error::ownDomain, 2,
                     "PNG encode failed: " + sink.failure()->localizedDescription()};
    }
    return png;
}

// The PNG the options ask for: the window by its id, else the region, else the display.
Result<EncodedImage> capture(ScreenSource& source, const ProcessOptions& options,
                             const ImageEncoder& encodePng) {
    // Order decides when several options are set: a window id wins over a region, and a region
    // over the display.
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
        return captureRegion(source, *region, options.outputWidth, options.outputHeight, encodePng,
                             options.pixels.value_or(DefaultSize::layout));
    }
    return captureDisplayInBands(source, options);
}

} // namespace

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng) {
    // Tested before the capture, so a refused terminal costs no grab and no encoding.
    if (refuseTerminal(outputFd, log)) {
        return 1;
    }
    return writePngOutput(outputFd, capture(source, options, encodePng), log);
}

} // namespace zentu
