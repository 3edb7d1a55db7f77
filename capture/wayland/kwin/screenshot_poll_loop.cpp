#include "capture/wayland/kwin/screenshot_poll_loop.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/stream_geometry.h"

#include <algorithm>

namespace zentu::kwin {

namespace {

using Clock = StreamClock;

// The stream's pixels from KWin's screenshots of its rectangle: new pixels only when the
// screenshot differs from the last one sent, the pace slowing while the screen stays still.
class ScreenshotPixels final : public PixelSource {
  public:
    ScreenshotPixels(ScreenshotService& service, const StreamSettings& settings,
                     const StreamGeometry& geometry, const WakeSignal& wake,
                     const WakeSignal* inputInjected)
        : service_(service), display_(settings.display), geometry_(geometry), wake_(wake),
          inputInjected_(inputInjected),
          fastest_(std::max(std::chrono::ceil<std::chrono::milliseconds>(
                                frameInterval(settings.minimumFrameIntervalSeconds)),
                            screenshotPollInterval)),
          wait_(fastest_) {}

    Result<SourcedPixels> next(const std::stop_token& stop, bool first) override {
        if (!geometry_.grabbed) {
            if (first) {
                return SourcedPixels{};
            }
            // Nothing of the rectangle lies on the display: the black frame stays the answer.
            waitInterruptibly(stop, Clock::time_point::max(), pollRound(wake_));
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        // The rectangle is in the display's own pixels: KWin is asked for it where the display
        // lies in the layout.
        const Rect& grabbed = *geometry_.grabbed;
        Result<ImageRef> shot = service_.captureArea(
            Rect{display_.x + grabbed.x, display_.y + grabbed.y, grabbed.width, grabbed.height});
        if (!shot) {
            return shot.error();
        }
        if (!first && last_ && samePixels((*shot)->view(), last_->view())) {
            return SourcedPixels{SourcedPixels::Kind::unchanged, std::nullopt};
        }
        last_ = std::move(shot.value());
        return SourcedPixels{SourcedPixels::Kind::fresh, last_->view()};
    }

    void pause(const std::stop_token& stop, bool delivered) override {
        wait_ = nextPollWait(fastest_, wait_, delivered);
        if (waitInterruptibly(stop, Clock::now() + wait_, pollRound(wake_, inputInjected_)) ==
            WaitEnd::cutShort) {
            // The injected input takes the application a moment to draw: look once it may have.
            wait_ = fastest_;
            waitInterruptibly(stop, Clock::now() + wait_, pollRound(wake_));
        }
    }

  private:
    ScreenshotService& service_;
    const Display display_;
    const StreamGeometry& geometry_;
    const WakeSignal& wake_;
    const WakeSignal* inputInjected_;
    const std::chrono::milliseconds fastest_;
    std::chrono::milliseconds wait_;
    // The screenshot sent last.
    ImageRef last_;
};

} // namespace

std::optional<Error> runScreenshotPollLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const WakeSignal* inputInjected,
                                           ScreenshotService& service) {
    // The rectangle is in the display's own pixels: plan it on the display alone.
    const StreamGeometry geometry = planDisplayLocalGeometry(state.settings());
    ScreenshotPixels pixels(service, state.settings(), geometry, wake, inputInjected);
    return runFrameLoop(stop, state, geometry, pixels);
}

} // namespace zentu::kwin
