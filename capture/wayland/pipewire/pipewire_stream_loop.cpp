#include "capture/wayland/pipewire/pipewire_stream_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/output_pixels.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/pipewire/pipewire_error.h"

#include <algorithm>
#include <cmath>
#include <poll.h>

namespace zentu::pipewire {

namespace {

using Clock = StreamClock;

// The stream's rectangle in the frame's pixels: the frame may be larger than the display's
// logical size (a scaled monitor), so the rectangle is scaled by the same factors, each edge to
// the nearest pixel as mutter places a window's edges.
std::optional<ImageView> cutOut(const Image& frame, const StreamGeometry& geometry,
                                const Display& display) {
    if (!geometry.grabbed) {
        return std::nullopt;
    }
    const double scaleX = static_cast<double>(frame.width()) / static_cast<double>(display.width);
    const double scaleY = static_cast<double>(frame.height()) / static_cast<double>(display.height);
    const Rect pixels = outputPixelsOf(*geometry.grabbed, scaleX, scaleY);
    return frame.view().crop(static_cast<int>(pixels.x), static_cast<int>(pixels.y),
                             static_cast<int>(pixels.width), static_cast<int>(pixels.height));
}

// Waits until the deadline, or less when the stream is asked to stop (the wake signal fires).
void waitOutInterval(const WakeSignal& wake, Clock::time_point deadline) {
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        pollfd signal{wake.fd(), POLLIN, 0};
        if (::poll(&signal, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000))) !=
            0) {
            return;
        }
    }
}

// The monitor frame the stream last sent its rectangle of, kept so a frame that changed
// elsewhere on the monitor can be told apart.
struct LastSent {
    ImageRef source;
    std::optional<ImageView> pixels;
};

} // namespace

std::optional<Error> runPipeWireStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const PipeWireConsumer& consumer,
                                           std::chrono::milliseconds firstFrameTimeout) {
    const StreamSettings& settings = state.settings();
    const StreamGeometry geometry = planDisplayLocalGeometry(settings);
    const Clock::duration interval = frameInterval(settings.minimumFrameIntervalSeconds);
    const Clock::time_point startDeadline = Clock::now() + firstFrameTimeout;
    std::uint64_t seen = 0;
    LastSent last;
    bool first = true;
    while (!stop.stop_requested()) {
        Result<std::optional<NumberedFrame>> next = consumer.frames().waitForFrameAfter(
            seen, stop, first ? std::optional(startDeadline) : std::nullopt);
        if (!next) {
            return state.endWith(next.error());
        }
        if (!*next) {
            if (first && Clock::now() >= startDeadline) {
                return state.endWith(
                    pipeWireError("the screen-cast stream delivered no frame in time"));
            }
            continue;
        }
        seen = (*next)->sequence;
        std::optional<ImageView> pixels = cutOut(*(*next)->image, geometry, settings.display);
        // A screen cast sends the whole monitor when anything on it changed: a change elsewhere
        // leaves this stream's frame as it was, and is not sent on.
        if (!first &&
            (!geometry.grabbed || (pixels && last.pixels && samePixels(*pixels, *last.pixels)))) {
            continue;
        }
        last = LastSent{(*next)->image, pixels};
        Result<std::shared_ptr<Image>> composed = composeFrame(pixels, geometry);
        if (!composed) {
            return state.endWith(composed.error());
        }
        state.deliver(std::move(composed.value()));
        if (first) {
            state.settleStart(std::nullopt);
            first = false;
        }
        waitOutInterval(wake, Clock::now() + interval);
    }
    return std::nullopt;
}

} // namespace zentu::pipewire
