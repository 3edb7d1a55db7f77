#pragma once

// The body of a stream's capture thread once its first frame is out.

#include "capture/common/wake_signal.h"
#include "capture/image.h"
#include "capture/result.h"
#include "capture/x11/stream/capture_session.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace zentu::x11 {

// Receives each new frame, on the capture thread.
using FrameSink = std::function<void(std::shared_ptr<Image>)>;

// Grabs a new frame whenever the damage watch reports a change in the rectangle, on a grid of
// `minimumFrameIntervalSeconds` that starts at the previous grab (`lastGrab`), so the rate never
// exceeds one frame per interval on average; sleeps on the X connection otherwise, so an idle
// screen costs no CPU. Returns none when a stop is requested
// (`wake` must be notified then), or the error that ended the stream (a lost connection, a failed
// grab).
std::optional<Error> runCaptureLoop(const std::stop_token& stop, CaptureSession& session,
                                    const WakeSignal& wake, double minimumFrameIntervalSeconds,
                                    CaptureSession::Clock::time_point lastGrab,
                                    const FrameSink& deliver);

} // namespace zentu::x11
