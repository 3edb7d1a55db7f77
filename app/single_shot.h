#pragma once

#include "app/process_options.h"
#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"

namespace zentu {

// Single-shot mode: captures the chosen display once and writes the PNG alone to the output
// descriptor. Returns the exit status: 0 after a capture written whole, 1 after a failure, which
// is one diagnostic line with the output left empty. A terminal gets no binary. The PNG is
// encoded band by band as the display is grabbed (capture/row_sink.h).
int runSingleShot(ScreenSource& source, const ProcessOptions& options, int outputFd,
                  DiagnosticSink& log);

} // namespace zentu
