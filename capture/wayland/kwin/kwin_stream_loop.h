#pragma once

// The capture thread's work for a live stream on KWin: KWin's screen cast of the display's output
// read over PipeWire; where the cast sends no frame in time (KWin's virtual backend and KWin
// without GPU compositing send none), KWin's screenshots of the stream's rectangle instead.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/diagnostics.h"
#include "capture/result.h"

#include <chrono>
#include <optional>
#include <stop_token>

namespace zentu::kwin {

// How long a cast may take to send its first frame before the stream takes screenshots instead.
inline constexpr std::chrono::milliseconds castFirstFrameBound{1000};

// Runs the stream on its own Wayland and session bus connections until a stop or a failure;
// `log` hears which way the frames come when it is not the cast. `inputInjected` (may be null)
// is notified when this program injects input: a stream of screenshots then looks soon.
std::optional<Error> runKWinStreamLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake, const WakeSignal* inputInjected,
                                       DiagnosticSink& log);

} // namespace zentu::kwin
