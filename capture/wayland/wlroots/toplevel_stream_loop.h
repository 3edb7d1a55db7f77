#pragma once

// The capture thread's work for a stream of one sway window (settings.windowId, its container
// id): a connection of its own, the window's own buffer copied through toplevel image capture at
// most once per minimum frame interval, wherever the window moves and whatever size it takes; a
// frame goes out only when it differs from the one out last. The stream ends with "the window ID
// closed" when the window closes.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"

#include <optional>
#include <stop_token>
#include <string>

namespace zentu::wayland {

// Copies frames until a stop or a failure; settles the start (first frame out, or the error).
// `swaySocket`: sway's IPC socket, which names the window's app_id and title.
std::optional<Error> runToplevelStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake,
                                           const std::optional<std::string>& swaySocket);

} // namespace zentu::wayland
