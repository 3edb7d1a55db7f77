/*
 * Polls KWin for pictures of one window and hands them to followWindowFrames through two
 * callbacks, one that takes a shot and one that waits for the next round. If the bus connection
 * fails, the stream state is ended with that error before any polling. The service and the last
 * picture live in this function's frame, so the shot callback's references to them hold until
 * followWindowFrames returns.
 */
#include "capture/wayland/kwin/window_poll_loop.h"

#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/window_frames.h"
#include "capture/wayland/kwin/poll_pace.h"
#include "capture/wayland/kwin/screenshot_service.h"

#include <algorithm>

namespace zentu::kwin {

namespace {

// KWin's name for a window it does not know (any more).
constexpr const char* invalidWindowError = "org.kde.KWin.ScreenShot2.Error.InvalidWindow";

} // namespace

std::optional<Error> runWindowPollLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake) {
    const StreamSettings& settings = state.settings();
    Result<std::unique_ptr<ScreenshotService>> service = ScreenshotService::connect();
    if (!service) {
        return state.endWith(service.error());
    }
    const std::string& uuid = *settings.windowId;
    const bool withFrame = !settings.windowContentOnly;
    // The picture handed out last: its pixels stay valid until the next copy.
    ImageRef current;
    // The longer interval wins: a caller's frame limit can slow the polling down but never push it
    // below screenshotPollInterval.
    const auto interval = std::max<StreamClock::duration>(
        frameInterval(settings.minimumFrameIntervalSeconds), screenshotPollInterval);
    return followWindowFrames(
        stop, state, interval,
        [&]() -> Result<std::optional<ImageView>> {
            Result<ImageRef> shot = (*service)->captureWindow(uuid, withFrame);
            if (!shot) {
                const std::string reason = shot.error().localizedDescription();
                // The refusal is recognised by its D-Bus name inside the error text, so that text
                // must keep carrying the name.
                if (reason.find(invalidWindowError) != std::string::npos) {
                    return Error::own("the window " + uuid + " closed");
                }
                return shot.error();
            }
            current = std::move(shot.value());
            return std::optional<ImageView>(current->view());
        },
        [&](const std::stop_token& waitStop, StreamClock::time_point deadline) {
            waitInterruptibly(waitStop, deadline, pollRound(wake));
        });
}

} // namespace zentu::kwin
