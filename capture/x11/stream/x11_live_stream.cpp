/*
 * Supplies the X11 body of a threaded live stream: createThreadedLiveStream receives
 * captureUntilStopped, which opens a session, delivers a first frame, settles the start and then
 * stays in the capture loop. A failure before the loop is reported through settleStart, one from
 * the loop through the return value.
 */
#include "capture/x11/stream/x11_live_stream.h"

#include "capture/common/threaded_live_stream.h"
#include "capture/x11/stream/capture_loop.h"
#include "capture/x11/stream/capture_session.h"

namespace zentu::x11 {

namespace {

// The capture thread's work: set up, first frame, loop. The session (connection, shared memory,
// damage object) is gone once this returns.
std::optional<Error> captureUntilStopped(const std::stop_token& stop, StreamState& state,
                                         const WakeSignal& wake) {
    Result<std::unique_ptr<CaptureSession>> session = CaptureSession::open(state.settings());
    if (!session) {
        state.settleStart(session.error());
        return std::nullopt;
    }
    // Read before the grab, so it marks when the first frame was begun, not when it was finished.
    const CaptureSession::Clock::time_point firstGrab = CaptureSession::Clock::now();
    Result<std::shared_ptr<Image>> first = (*session)->captureFrame();
    if (!first) {
        state.settleStart(first.error());
        return std::nullopt;
    }
    // Delivered before the start is settled, so a start reported as successful already has its
    // first frame behind it.
    state.deliver(std::move(first.value()));
    state.settleStart(std::nullopt);

    return runCaptureLoop(
        stop, **session, wake, state.settings().minimumFrameIntervalSeconds, firstGrab,
        [&state](std::shared_ptr<Image> frame) { state.deliver(std::move(frame)); });
}

} // namespace

Result<std::shared_ptr<LiveStream>> createX11LiveStream(const StreamSettings& settings,
                                                        std::shared_ptr<StreamOutput> delegate) {
    return createThreadedLiveStream(settings, std::move(delegate), captureUntilStopped);
}

} // namespace zentu::x11
