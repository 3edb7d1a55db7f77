#pragma once

#include "app/process_options.h"
#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"

namespace zentu {

// Single-shot mode: captures the window named by --window-id, else the --region, else the chosen
// display, once, and writes the PNG alone to the output
// descriptor. Returns the exit status: 0 after a capture written whole, 1 after a failure, which
// is one diagnostic line with the output left empty. A terminal gets no binary. A window or
// region is encoded by `encodePng`; a display is encoded as PNG band by band while it is grabbed
// (capture/row_sink.h).
int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log, const ImageEncoder& encodePng);

} // namespace zentu
