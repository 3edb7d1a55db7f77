#include "app/single_shot.h"

#include "capture/fd_write.h"

#include <cerrno>
#include <cstring>
#include <semaphore>
#include <thread>
#include <unistd.h>

namespace zentu {

int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng) {
    if (::isatty(outputFd)) {
        log.line("refusing to write PNG to a terminal; redirect standard output to a file");
        return 1;
    }
    std::binary_semaphore finished(0);
    int exitStatus = 0;
    // The capture runs on its own thread while this one waits, as every capture does.
    std::jthread task([&] {
        Result<EncodedImage> png = captureDisplay(source, options.displayID, options.outputWidth,
                                                  options.outputHeight, encodePng);
        if (!png) {
            log.line(png.error().localizedDescription());
            exitStatus = 1;
        } else if (!writeAll(outputFd, *png)) {
            log.line(std::string("cannot write the PNG to standard output: ") +
                     std::strerror(errno));
            exitStatus = 1;
        }
        finished.release();
    });
    finished.acquire();
    return exitStatus;
}

} // namespace zentu
