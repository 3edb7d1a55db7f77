#pragma once

// The Wayland implementation of the platform interface.

#include "capture/diagnostics.h"
#include "capture/platform.h"
#include "capture/wayland/connection.h"

#include <memory>

namespace zentu::wayland {

// True when WAYLAND_DISPLAY names a compositor (set and not empty): the program then connects to
// it (Connection::open) and uses X11 only when it does not answer.
bool compositorNamed();

// A platform on an open connection. Notices that concern the whole process ("this compositor
// cannot leave the host's windows out") go to `log`, once each.
std::unique_ptr<Platform> makeWaylandPlatform(std::unique_ptr<Connection> connection,
                                              DiagnosticSink& log);

} // namespace zentu::wayland
