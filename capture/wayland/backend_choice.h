#pragma once

// Which backend serves a compositor, decided once per connection by the globals it offers.

#include "capture/diagnostics.h"
#include "capture/platform_settings.h"
#include "capture/wayland/backend.h"

#include <memory>

namespace zentu::wayland {

class Connection;
class Outputs;

// The backend for the compositor on the connection. `log` hears why a better backend could not
// be had, later notices of the backend chosen, and reasons that cost no command its answer (a
// token not saved, a window list placed without sway's help), each as a line of its own.
// `settings` go to the backend that uses them (the app id to the portal's).
std::unique_ptr<Backend> chooseBackend(const Connection& connection, const Outputs& outputs,
                                       DiagnosticSink& log, const PlatformSettings& settings);

} // namespace zentu::wayland
