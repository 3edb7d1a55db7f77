#pragma once

// The capture thread's work for one Wayland stream: a connection of its own, the stream's
// rectangle copied with screencopy, each copy after the first held back by the compositor until
// the rectangle changed (copy with damage), at most one copy per minimum frame interval.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"

#include <optional>
#include <stop_token>

namespace zentu::wayland {

// Copies frames until a stop is requested or something fails. Settles the stream's start (first
// frame out, or the error); gives the error that ended a running stream.
std::optional<Error> runScreencopyLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake);

} // namespace zentu::wayland
