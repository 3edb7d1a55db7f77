#include "capture/wayland/kwin/screenshot_poll_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/stream_geometry.h"

#include <algorithm>
#include <poll.h>

namespace zentu::kwin {

namespace {

using Clock = StreamClock;

// Sleeps until the deadline, a stop, or a notice that input was injected; true for the notice.
bool waitUntil(const std::stop_token& stop, const WakeSignal& wake, const WakeSignal* inputInjected,
               Clock::time_point deadline) {
    while (!stop.stop_requested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched[2] = {{wake.fd(), POLLIN, 0},
                             {inputInjected ? inputInjected->fd() : -1, POLLIN, 0}};
        ::poll(watched, 2, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (inputInjected && inputInjected->consume()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<Error> runScreenshotPollLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const WakeSignal* inputInjected,
                                           ScreenshotService& service) {
    const StreamSettings& settings = state.settings();
    // The rectangle is in the display's own pixels: plan it on the display alone, then ask KWin
    // for it where the display lies in the layout.
    const StreamGeometry geometry = planDisplayLocalGeometry(settings);
    const auto fastest = std::max(std::chrono::ceil<std::chrono::milliseconds>(
                                      frameInterval(settings.minimumFrameIntervalSeconds)),
                                  screenshotPollInterval);
    std::chrono::milliseconds pause = fastest;
    bool first = true;
    ImageRef last;
    while (!stop.stop_requested()) {
        ImageRef shot;
        if (geometry.grabbed) {
            const Rect& grabbed = *geometry.grabbed;
            Result<ImageRef> captured = service.captureArea(Rect{settings.display.x + grabbed.x,
                                                                 settings.display.y + grabbed.y,
                                                                 grabbed.width, grabbed.height});
            if (!captured) {
                return state.endWith(captured.error());
            }
            shot = std::move(captured.value());
        }
        const bool changed = first || (shot && last && !samePixels(shot->view(), last->view()));
        if (changed) {
            std::optional<ImageView> pixels;
            if (shot) {
                pixels = shot->view();
            }
            Result<std::shared_ptr<Image>> composed = composeFrame(pixels, geometry);
            if (!composed) {
                return state.endWith(composed.error());
            }
            state.deliver(std::move(composed.value()));
            if (first) {
                state.settleStart(std::nullopt);
                first = false;
            }
            last = std::move(shot);
        }
        if (!geometry.grabbed) {
            // Nothing of the rectangle lies on the display: the black frame stays the answer.
            waitUntil(stop, wake, nullptr, Clock::time_point::max());
            break;
        }
        pause = nextPollWait(fastest, pause, changed);
        if (waitUntil(stop, wake, inputInjected, Clock::now() + pause)) {
            // The injected input takes the application a moment to draw: look once it may have.
            pause = fastest;
            waitUntil(stop, wake, nullptr, Clock::now() + pause);
        }
    }
    return std::nullopt;
}

} // namespace zentu::kwin
