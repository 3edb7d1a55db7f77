#pragma once

// A stream of one window's own pixels, whatever gives them, on the one frame loop (frame_loop.h):
// copy the window, scale the copy to the stream's output size, send it on when it differs from
// the frame out last, settle the start with the first, wait out the frame interval. The window
// may take any size between copies; each copy is its whole picture.

#include "capture/common/stream_state.h"
#include "capture/image.h"
#include "capture/result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace zentu {

// One copy of the window: its pixels (valid until the next copy), none when a stop came first,
// or the error that ends the stream ("the window ID closed").
using WindowCopy = std::function<Result<std::optional<ImageView>>()>;
// Waits until the deadline or a stop, handling whatever events arrive meanwhile.
using WindowWait =
    std::function<void(const std::stop_token&, std::chrono::steady_clock::time_point)>;

// Runs the stream until a stop (no error) or a copy's error, which ends it through
// state.endWith. `interval`: the shortest time between two copies.
std::optional<Error> followWindowFrames(const std::stop_token& stop, StreamState& state,
                                        std::chrono::steady_clock::duration interval,
                                        const WindowCopy& copy, const WindowWait& wait);

} // namespace zentu
