#include "capture/wayland/pipewire/pipewire_stream_loop.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/output_pixels.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/pipewire/pipewire_error.h"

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

// The stream's pixels from a screen cast's frames: each new frame's rectangle, unless it is as it
// was in the frame sent last, and at most one frame out per minimum frame interval.
class CastPixels final : public PixelSource {
  public:
    CastPixels(const PipeWireConsumer& consumer, const StreamSettings& settings,
               const StreamGeometry& geometry, const WakeSignal& wake,
               std::chrono::milliseconds firstFrameTimeout)
        : consumer_(consumer), display_(settings.display), geometry_(geometry), wake_(wake),
          interval_(frameInterval(settings.minimumFrameIntervalSeconds)),
          startDeadline_(Clock::now() + firstFrameTimeout) {}

    Result<SourcedPixels> next(const std::stop_token& stop, bool first) override {
        Result<std::optional<NumberedFrame>> next = consumer_.frames().waitForFrameAfter(
            seen_, stop, first ? std::optional(startDeadline_) : std::nullopt);
        if (!next) {
            return next.error();
        }
        if (!*next) {
            if (first && Clock::now() >= startDeadline_) {
                return pipeWireError("the screen-cast stream delivered no frame in time");
            }
            return SourcedPixels{stop.stop_requested() ? SourcedPixels::Kind::stopped
                                                       : SourcedPixels::Kind::unchanged,
                                 std::nullopt};
        }
        seen_ = (*next)->sequence;
        std::optional<ImageView> pixels = cutOut(*(*next)->image, geometry_, display_);
        // A screen cast sends the whole monitor when anything on it changed: a change elsewhere
        // leaves this stream's frame as it was, and is not sent on.
        if (!first && (!geometry_.grabbed ||
                       (pixels && last_.pixels && samePixels(*pixels, *last_.pixels)))) {
            return SourcedPixels{SourcedPixels::Kind::unchanged, std::nullopt};
        }
        last_ = LastSent{(*next)->image, pixels};
        return SourcedPixels{SourcedPixels::Kind::fresh, pixels};
    }

    void pause(const std::stop_token& stop, bool delivered) override {
        if (delivered) {
            waitInterruptibly(stop, Clock::now() + interval_, pollRound(wake_));
        }
    }

  private:
    // The monitor frame the stream last sent its rectangle of, kept so a frame that changed
    // elsewhere on the monitor can be told apart.
    struct LastSent {
        ImageRef source;
        std::optional<ImageView> pixels;
    };

    const PipeWireConsumer& consumer_;
    const Display display_;
    const StreamGeometry& geometry_;
    const WakeSignal& wake_;
    const Clock::duration interval_;
    const Clock::time_point startDeadline_;
    std::uint64_t seen_ = 0;
    LastSent last_;
};

} // namespace

std::optional<Error> runPipeWireStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const PipeWireConsumer& consumer,
                                           std::chrono::milliseconds firstFrameTimeout) {
    const StreamGeometry geometry = planDisplayLocalGeometry(state.settings());
    CastPixels pixels(consumer, state.settings(), geometry, wake, firstFrameTimeout);
    return runFrameLoop(stop, state, geometry, pixels);
}

} // namespace zentu::pipewire
