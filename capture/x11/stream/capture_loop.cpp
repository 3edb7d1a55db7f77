#include "capture/x11/stream/capture_loop.h"

#include "capture/common/frame_pacing.h"

#include <chrono>

namespace zentu::x11 {

namespace {

using Clock = CaptureSession::Clock;

// How often at most the excluded windows are read again while windows keep changing: often
// enough that a window moved over the rectangle is left out within a few frames, rarely enough
// that a busy desktop does not turn every frame into a walk of the window tree.
constexpr std::chrono::milliseconds excludedWindowsRefreshInterval{200};

} // namespace

std::optional<Error> runCaptureLoop(const std::stop_token& stop, CaptureSession& session,
                                    const WakeSignal& wake, double minimumFrameIntervalSeconds,
                                    Clock::time_point lastGrab, const FrameSink& deliver) {
    const Clock::duration interval = frameInterval(minimumFrameIntervalSeconds);
    Clock::time_point nextGrab = lastGrab + interval;
    Clock::time_point nextRefresh = Clock::now();
    while (!stop.stop_requested()) {
        if (Status taken = session.takeEvents(); !taken) {
            return taken.error();
        }
        const Clock::time_point now = Clock::now();
        if (session.excludedWindowsStale() && now >= nextRefresh) {
            session.refreshExcludedWindows();
            nextRefresh = now + excludedWindowsRefreshInterval;
            continue;
        }
        if (session.contentChanged() && now >= nextGrab) {
            nextGrab = nextFrameTime(nextGrab, now, interval);
            Result<std::shared_ptr<Image>> frame = session.captureFrame();
            if (!frame) {
                return frame.error();
            }
            deliver(std::move(frame.value()));
            continue;
        }
        std::optional<Clock::time_point> deadline;
        if (session.contentChanged()) {
            deadline = nextGrab;
        }
        if (session.excludedWindowsStale()) {
            deadline = deadline ? std::min(*deadline, nextRefresh) : nextRefresh;
        }
        // Once a change is known, further damage cannot make the next grab come sooner: the
        // server's events wait in the socket until then instead of waking the thread for each
        // drawing operation.
        if (Status waited = session.waitForEvents(wake, deadline, !session.contentChanged());
            !waited) {
            return waited.error();
        }
    }
    return std::nullopt;
}

} // namespace zentu::x11
