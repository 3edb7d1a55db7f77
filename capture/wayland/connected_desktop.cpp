/*
 * Builds a desktop in dependency order: the outputs are made from the open connection, and the
 * backend is chosen from both. A failed connect returns its error first, so the constructor can
 * dereference the connection without a null check.
 */
#include "capture/wayland/connected_desktop.h"

#include "capture/wayland/backend_choice.h"

namespace zentu::wayland {

ConnectedDesktop::ConnectedDesktop(std::unique_ptr<Connection> connected, DiagnosticSink& log,
                                   const PlatformSettings& settings)
    : connection(std::move(connected)), outputs(*connection),
      backend(chooseBackend(*connection, outputs, log, settings)) {}

Result<std::unique_ptr<ConnectedDesktop>> connectDesktop(DiagnosticSink& log,
                                                         const PlatformSettings& settings) {
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    return std::make_unique<ConnectedDesktop>(std::move(connection.value()), log, settings);
}

} // namespace zentu::wayland
