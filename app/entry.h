#pragma once

#include "capture/diagnostics.h"
#include "capture/platform.h"

#include <string>
#include <vector>

namespace zentu {

// The process: scans the options, answers the immediate options, then runs exactly one mode
// (display list, window list, server, single shot) and returns the exit status.
int runProcess(Platform& platform, const std::vector<std::string>& args, int inputFd, int outputFd,
               DiagnosticSink& log);

} // namespace zentu
