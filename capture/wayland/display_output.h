#pragma once

// A stream's own way to the compositor: a connection of its own, its outputs, and the bound
// output of the stream's display.

#include "capture/platform.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/outputs.h"

#include <memory>

struct wl_output;

namespace zentu::wayland {

// The connection, the outputs it bound, and the output of one display among them; the output
// lives as long as `outputs`.
struct DisplayOutput {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Outputs> outputs;
    wl_output* output = nullptr;
};

// Opens a connection, learns its outputs and finds the display's one by its id, or why not
// ("display 3 is gone" when the compositor no longer has it).
Result<DisplayOutput> openDisplayOutput(const Display& display);

} // namespace zentu::wayland
