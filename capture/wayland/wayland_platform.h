#pragma once

// The Wayland implementation of the platform interface.

#include "capture/diagnostics.h"
#include "capture/platform.h"
#include "capture/platform_settings.h"
#include "capture/wayland/connection.h"

#include <memory>

namespace zentu::wayland {

// The connection to the compositor WAYLAND_DISPLAY names, when it is set and the compositor
// answers; none otherwise (the program then uses X11). Why a named compositor cannot be reached
// (it does not answer, or libwayland-client is missing) is said on `log` first.
std::unique_ptr<Connection> connectToNamedCompositor(DiagnosticSink& log);

// A platform on an open connection. Notices that concern the whole process ("this compositor
// cannot leave the host's windows out") go to `log`, once each.
std::unique_ptr<Platform> makeWaylandPlatform(std::unique_ptr<Connection> connection,
                                              DiagnosticSink& log,
                                              const PlatformSettings& settings = {});

} // namespace zentu::wayland
