/*
 * Connects, binds the outputs and looks up the display, in that order, since the lookup needs
 * refreshed outputs. An early return releases what was opened.
 */
#include "capture/wayland/display_output.h"

#include "capture/wayland/wayland_error.h"

namespace zentu::wayland {

Result<DisplayOutput> openDisplayOutput(const Display& display) {
    DisplayOutput opened;
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    opened.connection = std::move(connection.value());
    // The connection lives on the heap, so its address holds when `opened` is moved.
    opened.outputs = std::make_unique<Outputs>(*opened.connection);
    if (Status refreshed = opened.outputs->refresh(); !refreshed) {
        return refreshed.error();
    }
    opened.output = opened.outputs->outputOf(display);
    if (!opened.output) {
        return displayGone(display.id);
    }
    return opened;
}

} // namespace zentu::wayland
