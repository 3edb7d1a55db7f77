#pragma once

// One connection to the compositor with what the platform builds on it: the outputs it follows
// and the backend chosen for the globals it offers. When the compositor goes away (killed,
// crashed, restarted), all three go with the connection and a new one is made.

#include "capture/diagnostics.h"
#include "capture/platform_settings.h"
#include "capture/result.h"
#include "capture/wayland/backend.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/outputs.h"

#include <memory>

namespace zentu::wayland {

struct ConnectedDesktop {
    // `log` takes the backend's lines that cost no command its answer; `settings` go to the
    // backend.
    ConnectedDesktop(std::unique_ptr<Connection> connected, DiagnosticSink& log,
                     const PlatformSettings& settings);

    // Declared in this order so the backend goes first and the connection last.
    std::unique_ptr<Connection> connection;
    Outputs outputs;
    std::unique_ptr<Backend> backend;
};

// A desktop on a new connection to the compositor WAYLAND_DISPLAY names, or why there is none.
Result<std::unique_ptr<ConnectedDesktop>> connectDesktop(DiagnosticSink& log,
                                                         const PlatformSettings& settings);

} // namespace zentu::wayland
