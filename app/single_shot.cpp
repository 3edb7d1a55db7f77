#include "app/single_shot.h"

#include "app/png_output.h"
#include "capture/encode/png_band_sink.h"

namespace zentu {

namespace {

// The PNG of one display, encoded band by band as the platform grabs it.
Result<EncodedImage> capturePngInBands(ScreenSource& source, const ProcessOptions& options) {
    Result<CaptureTarget> target =
        findCaptureTarget(source, options.displayId.value_or(source.mainDisplayId()));
    if (!target) {
        return target.error();
    }
    const Display& display = target->display;
    png::PngBandSink sink;
    Status shot = source.screenshotInBands(display, target->excluded,
                                           options.outputWidth.value_or(display.width),
                                           options.outputHeight.value_or(display.height), sink);
    Result<EncodedImage> png = shot ? sink.finish() : Result<EncodedImage>(shot.error());
    if (!png && sink.failure()) {
        return Error{Error::ownDomain, 2,
                     "PNG encode failed: " + sink.failure()->localizedDescription()};
    }
    return png;
}

} // namespace

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log) {
    if (refuseTerminal(outputFd, log)) {
        return 1;
    }
    return writePngOutput(outputFd, capturePngInBands(source, options), log);
}

} // namespace zentu
