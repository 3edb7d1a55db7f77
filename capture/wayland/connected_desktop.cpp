/*
 * Opens a connection and builds the outputs and backend on it, passing a failed open back
 * unchanged.
 */
#include "capture/wayland/connected_desktop.h"

#include "capture/wayland/backend_choice.h"

namespace zentu::wayland {

// The members initialise in declaration order, so the outputs and the backend bind to a connection
// already in place.
ConnectedDesktop::ConnectedDesktop(std::unique_ptr<Connection> connected, DiagnosticSink& log)
    : connection(std::move(connected)), outputs(*connection),
      backend(chooseBackend(*connection, outputs, log)) {}

Result<std::unique_ptr<ConnectedDesktop>> connectDesktop(DiagnosticSink& log) {
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    return std::make_unique<ConnectedDesktop>(std::move(connection.value()), log);
}

} // namespace zentu::wayland
