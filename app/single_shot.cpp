#include "app/single_shot.h"

#include "app/png_output.h"

namespace zentu {

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng) {
    if (refuseTerminal(outputFd, log)) {
        return 1;
    }
    return writePngOutput(outputFd,
                          captureDisplay(source, options.displayId.value_or(source.mainDisplayId()),
                                         options.outputWidth, options.outputHeight, encodePng,
                                         options.pixels.value_or(DefaultSize::layout)),
                          log);
}

} // namespace zentu
