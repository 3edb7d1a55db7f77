#pragma once

// The capture thread's work for one Wayland stream: a connection of its own, the stream's
// rectangle copied with screencopy, each copy after the first held back by the compositor until
// the rectangle changed (copy with damage), at most one copy per minimum frame interval.

#include "capture/result.h"
#include "capture/x11/stream/stream_state.h"
#include "capture/x11/stream/wake_signal.h"

#include <optional>
#include <stop_token>

namespace zentu::wayland {

// Copies frames until a stop is requested or something fails. Settles the stream's start (first
// frame out, or the error); gives the error that ended a running stream.
std::optional<Error> runScreencopyLoop(std::stop_token stop, x11::StreamState& state,
                                       const x11::WakeSignal& wake);

} // namespace zentu::wayland
