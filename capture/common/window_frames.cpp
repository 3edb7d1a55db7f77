#include "capture/common/window_frames.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/scaling.h"

namespace zentu {

namespace {

// A window's copies as the pixel source of the one frame loop: each copy is fresh (the loop sends
// on only what differs from the frame out last), at most one per interval on a grid the copies
// keep to.
class WindowPixels final : public PixelSource {
  public:
    WindowPixels(const WindowCopy& copy, const WindowWait& wait, StreamClock::duration interval)
        : copy_(copy), wait_(wait), interval_(interval) {}

    Result<SourcedPixels> next(const std::stop_token& /*stop*/, bool /*first*/) override {
        Result<std::optional<ImageView>> copied = copy_();
        if (!copied) {
            return copied.error();
        }
        if (!*copied) {
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        return SourcedPixels{SourcedPixels::Kind::fresh, **copied};
    }

    void pause(const std::stop_token& stop, bool /*delivered*/) override {
        nextCopy_ = nextFrameTime(nextCopy_, StreamClock::now(), interval_);
        wait_(stop, nextCopy_);
    }

    bool mayRepeat() const override { return true; }

  private:
    const WindowCopy& copy_;
    const WindowWait& wait_;
    const StreamClock::duration interval_;
    StreamClock::time_point nextCopy_ = StreamClock::now();
};

} // namespace

std::optional<Error> followWindowFrames(const std::stop_token& stop, StreamState& state,
                                        std::chrono::steady_clock::duration interval,
                                        const WindowCopy& copy, const WindowWait& wait) {
    const StreamSettings& settings = state.settings();
    WindowPixels pixels(copy, wait, interval);
    // The whole window, whatever size it takes, is scaled to the output size.
    const auto scaleWhole = [&settings](const std::optional<ImageView>& copied) {
        return scaleToSize(*copied, static_cast<int>(settings.width),
                           static_cast<int>(settings.height));
    };
    return runFrameLoop(stop, state, scaleWhole, pixels);
}

} // namespace zentu
