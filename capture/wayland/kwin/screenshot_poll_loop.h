#pragma once

// A live stream made of KWin screenshots, for when KWin's screen cast sends no frames (KWin
// without GPU compositing, or its virtual backend): the stream's rectangle is captured again and
// again, and a frame goes out only when its pixels changed, so a still screen sends nothing after
// the first frame. Each screenshot costs KWin a render of the area, so the pace slows while the
// screen stays still and quickens again at a change, or when this program has just injected
// input (a scroll the host wants to see the result of).

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"
#include "capture/wayland/kwin/poll_pace.h"
#include "capture/wayland/kwin/screenshot_service.h"

#include <chrono>
#include <optional>
#include <stop_token>

namespace zentu::kwin {

// Hands out frames until a stop is requested or a capture fails. Settles the stream's start with
// the first frame or the error; gives the error that ended a running stream. `inputInjected`,
// when notified, brings the next screenshot forward to the shortest wait.
std::optional<Error> runScreenshotPollLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const WakeSignal* inputInjected,
                                           ScreenshotService& service);

} // namespace zentu::kwin
