#include "capture/wayland/kwin/screenshot_poll_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/stream_geometry.h"

#include <algorithm>
#include <poll.h>

namespace zentu::kwin {

namespace {

using Clock = StreamClock;

// Sleeps until the deadline or a stop, whichever comes first.
void waitUntil(const std::stop_token& stop, const WakeSignal& wake, Clock::time_point deadline) {
    while (!stop.stop_requested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd woken{wake.fd(), POLLIN, 0};
        ::poll(&woken, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    }
}

} // namespace

std::optional<Error> runScreenshotPollLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, ScreenshotService& service) {
    const StreamSettings& settings = state.settings();
    // The rectangle is in the display's own pixels: plan it on the display alone, then ask KWin
    // for it where the display lies in the layout.
    StreamSettings local = settings;
    local.display.x = 0;
    local.display.y = 0;
    const StreamGeometry geometry =
        planStreamGeometry(local, settings.display.width, settings.display.height);
    const Clock::duration interval = std::max<Clock::duration>(
        frameInterval(settings.minimumFrameIntervalSeconds), screenshotPollInterval);
    bool first = true;
    ImageRef last;
    Clock::time_point planned = Clock::now();
    while (!stop.stop_requested()) {
        ImageRef shot;
        if (geometry.grabbed) {
            const Rect& grabbed = *geometry.grabbed;
            Result<ImageRef> captured = service.captureArea(
                LayoutArea{static_cast<std::int32_t>(settings.display.x + grabbed.x),
                           static_cast<std::int32_t>(settings.display.y + grabbed.y),
                           static_cast<std::int32_t>(grabbed.width),
                           static_cast<std::int32_t>(grabbed.height)});
            if (!captured) {
                if (first) {
                    state.settleStart(captured.error());
                    return std::nullopt;
                }
                return captured.error();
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
                if (first) {
                    state.settleStart(composed.error());
                    return std::nullopt;
                }
                return composed.error();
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
            waitUntil(stop, wake, Clock::time_point::max());
            break;
        }
        planned = nextFrameTime(planned, Clock::now(), interval);
        waitUntil(stop, wake, planned);
    }
    return std::nullopt;
}

} // namespace zentu::kwin
