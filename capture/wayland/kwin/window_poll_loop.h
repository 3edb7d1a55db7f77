#pragma once

// A live stream of one KWin window's own pixels (settings.windowId, its uuid): ScreenShot2
// CaptureWindow again and again, at most every screenshotPollInterval, a frame out only when its
// pixels changed; it follows the window wherever it moves and whatever size it takes, and ends
// with "the window ID closed" once KWin no longer knows the window.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"

#include <optional>
#include <stop_token>

namespace zentu::kwin {

// Copies frames until a stop or a failure; settles the start (first frame out, or the error).
std::optional<Error> runWindowPollLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake);

} // namespace zentu::kwin
