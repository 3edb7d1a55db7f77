#pragma once

// A live stream made of KWin screenshots, for when KWin's screen cast sends no frames (KWin
// without GPU compositing, or its virtual backend): the stream's rectangle is captured at a
// steady pace, and a frame goes out only when its pixels changed, so a still screen sends
// nothing after the first frame.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"
#include "capture/wayland/kwin/screenshot_service.h"

#include <chrono>
#include <optional>
#include <stop_token>

namespace zentu::kwin {

// The least time between two screenshots of a stream: each costs KWin a render of the area.
inline constexpr std::chrono::milliseconds screenshotPollInterval{100};

// Hands out frames until a stop is requested or a capture fails. Settles the stream's start with
// the first frame or the error; gives the error that ended a running stream.
std::optional<Error> runScreenshotPollLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, ScreenshotService& service);

} // namespace zentu::kwin
