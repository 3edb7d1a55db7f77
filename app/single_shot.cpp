#include "app/single_shot.h"

#include "capture/fd_write.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zentu {

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng) {
    if (::isatty(outputFd)) {
        log.line("refusing to write PNG to a terminal; redirect standard output to a file");
        return 1;
    }
    Result<EncodedImage> png = captureDisplay(source, options.displayId, options.outputWidth,
                                              options.outputHeight, encodePng);
    if (!png) {
        log.line(png.error().localizedDescription());
        return 1;
    }
    if (!writeAll(outputFd, *png)) {
        log.line(std::string("cannot write the PNG to standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace zentu
