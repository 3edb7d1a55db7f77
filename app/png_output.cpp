/*
 * Guards and performs the PNG write, turning the outcome into an exit status.
 */
#include "app/png_output.h"

#include "capture/fd_write.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zentu {

// True means refused, with the reason already logged, so the caller only has to stop.
bool refuseTerminal(int outputFd, DiagnosticSink& log) {
    if (!::isatty(outputFd)) {
        return false;
    }
    log.line("refusing to write PNG to a terminal; redirect standard output to a file");
    return true;
}

int writePngOutput(int outputFd, const Result<EncodedImage>& png, DiagnosticSink& log) {
    if (!png) {
        log.line(png.error().localizedDescription());
        return 1;
    }
    if (!writeAll(outputFd, *png)) {
        // The message is built before log.line runs, so logging cannot change errno first.
        log.line(std::string("cannot write the PNG to standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace zentu
