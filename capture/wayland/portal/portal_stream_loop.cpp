#include "capture/wayland/portal/portal_stream_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/portal/portal_error.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace zentu::portal {

namespace {

using Clock = StreamClock;

// How often a wait looks at the stop request.
constexpr std::chrono::milliseconds stopCheck{50};

// The stream's rectangle in the frame's pixels: the frame may be larger than the display's
// logical size (a scaled monitor), so the rectangle is scaled by the same factors.
std::optional<ImageView> cutOut(const Image& frame, const Rect& grabbed, const Display& display) {
    const double scaleX = static_cast<double>(frame.width()) / static_cast<double>(display.width);
    const double scaleY = static_cast<double>(frame.height()) / static_cast<double>(display.height);
    const auto scaled = [](std::int64_t value, double factor) {
        return static_cast<int>(std::lround(static_cast<double>(value) * factor));
    };
    return frame.view().crop(scaled(grabbed.x, scaleX), scaled(grabbed.y, scaleY),
                             std::max(1, scaled(grabbed.width, scaleX)),
                             std::max(1, scaled(grabbed.height, scaleY)));
}

void sleepUntil(const std::stop_token& stop, Clock::time_point deadline) {
    while (!stop.stop_requested() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::min<Clock::duration>(stopCheck, deadline - Clock::now()));
    }
}

} // namespace

std::optional<Error> runPortalStreamLoop(const std::stop_token& stop, StreamState& state,
                                         const PipeWireConsumer& consumer,
                                         std::chrono::milliseconds firstFrameTimeout) {
    const StreamSettings& settings = state.settings();
    // The rectangle is in the display's own pixels: plan it on the display alone.
    StreamSettings local = settings;
    local.display.x = 0;
    local.display.y = 0;
    const StreamGeometry geometry =
        planStreamGeometry(local, settings.display.width, settings.display.height);
    const Clock::duration interval = frameInterval(settings.minimumFrameIntervalSeconds);
    const Error noFrame = portalError("the screen-cast stream delivered no frame in time");
    const Clock::time_point startDeadline = Clock::now() + firstFrameTimeout;
    std::uint64_t seen = 0;
    bool first = true;
    // The frame the last delivery was cut from, kept so its pixels can be compared.
    ImageRef lastSource;
    std::optional<ImageView> lastPixels;
    while (!stop.stop_requested()) {
        Result<NumberedFrame> frame = consumer.frames().frameAfter(seen, stopCheck, noFrame);
        if (!frame && consumer.frames().failure()) {
            if (first) {
                state.settleStart(frame.error());
                return std::nullopt;
            }
            return frame.error();
        }
        if (!frame) {
            if (first && Clock::now() >= startDeadline) {
                state.settleStart(noFrame);
                return std::nullopt;
            }
            continue;
        }
        seen = frame->sequence;
        std::optional<ImageView> pixels;
        if (geometry.grabbed) {
            pixels = cutOut(*frame->image, *geometry.grabbed, settings.display);
        }
        // The portal sends the whole monitor when anything on it changed: a change elsewhere
        // leaves this stream's frame as it was, and is not sent on.
        if (!first &&
            (!geometry.grabbed || (pixels && lastPixels && samePixels(*pixels, *lastPixels)))) {
            continue;
        }
        lastSource = frame->image;
        lastPixels = pixels;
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
        sleepUntil(stop, Clock::now() + interval);
    }
    return std::nullopt;
}

} // namespace zentu::portal
