#pragma once

// Which backend serves a compositor, decided once per connection by the globals it offers.

#include "capture/diagnostics.h"
#include "capture/wayland/backend.h"

#include <memory>

namespace zentu::wayland {

class Connection;
class Outputs;

// The backend for the compositor on the connection. Reasons that cost no command its answer (a
// token not saved, a window list placed without sway's help) go to `log` as lines of their own.
std::unique_ptr<Backend> chooseBackend(const Connection& connection, const Outputs& outputs,
                                       DiagnosticSink& log);

} // namespace zentu::wayland
