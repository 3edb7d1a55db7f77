#pragma once

#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"

namespace zentu {

// Whether the output is a terminal, which gets no binary: says so in the diagnostic line.
bool refuseTerminal(int outputFd, DiagnosticSink& log);

// Writes the PNG alone to the output, or the reason there is none as one diagnostic line; gives
// the exit status of the modes that write a PNG: 0 after the PNG was written whole, else 1.
int writePngOutput(int outputFd, const Result<EncodedImage>& png, DiagnosticSink& log);

} // namespace zentu
