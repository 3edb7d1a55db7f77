#pragma once

#include "capture/diagnostics.h"
#include "capture/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace zentu {

// Connects to the display server and gives the platform on it; called once.
using PlatformConnector = std::function<Platform&()>;

// The process: scans the options, answers the options that need no display (--help, --version),
// then connects and answers the accessibility check or runs exactly one mode (display list,
// window list, server, single shot), and returns the exit status.
int runProcess(const PlatformConnector& connect, const std::vector<std::string>& args, int inputFd,
               int outputFd, DiagnosticSink& log);

} // namespace zentu
