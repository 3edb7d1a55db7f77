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

// True for the modes whose whole output is written (unbuffered) by the time runProcess returns
// and whose platform holds nothing the kernel does not free with the process: the single shot
// and the lists. Their process may then end at once, without tearing the platform down. The
// server and the scrolling capture end the usual way.
bool mayExitWithoutTeardown(const std::vector<std::string>& args);

} // namespace zentu
