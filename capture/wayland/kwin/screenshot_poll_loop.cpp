#include "capture/wayland/kwin/screenshot_poll_loop.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/output_pixels.h"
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
        Result<ImageRef> shot = screenshot();
        if (!shot) {
            return shot.error();
        }
        const std::optional<ImageView> rectangle = rectangleIn(**shot);
        if (!rectangle) {
            return Error::own("KWin's picture of " + display_.name +
                              " holds none of the stream's rectangle");
        }
        if (!first && last_ && samePixels(*rectangle, lastRectangle_)) {
            return SourcedPixels{SourcedPixels::Kind::unchanged, std::nullopt};
        }
        last_ = std::move(shot.value());
        lastRectangle_ = *rectangle;
        return SourcedPixels{SourcedPixels::Kind::fresh, lastRectangle_};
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
    // KWin's picture holding the rectangle (display-local layout pixels). At a whole scale KWin
    // is asked for the rectangle's area where the display lies in the layout. At a fractional one
    // its area capture resamples (at 1.25 every pixel of a window came out a level or two off),
    // so the whole output is taken, exactly as KWin shows it, and the rectangle cut out of it.
    Result<ImageRef> screenshot() {
        const Rect& grabbed = *geometry_.grabbed;
        if (isWholeScale(display_.scale)) {
            return service_.captureArea(Rect{display_.x + grabbed.x, display_.y + grabbed.y,
                                             grabbed.width, grabbed.height});
        }
        return service_.captureScreen(display_.name);
    }

    // The rectangle in the picture: all of it at a whole scale; else cut from the output with
    // each edge where KWin draws it, round(edge × scale).
    std::optional<ImageView> rectangleIn(const Image& shot) const {
        if (isWholeScale(display_.scale)) {
            return shot.view();
        }
        const Rect pixels =
            outputPixelsOf(*geometry_.grabbed, static_cast<double>(shot.width()) / display_.width,
                           static_cast<double>(shot.height()) / display_.height);
        return shot.view().crop(static_cast<int>(pixels.x), static_cast<int>(pixels.y),
                                static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    }

    ScreenshotService& service_;
    const Display display_;
    const StreamGeometry& geometry_;
    const WakeSignal& wake_;
    const WakeSignal* inputInjected_;
    const std::chrono::milliseconds fastest_;
    std::chrono::milliseconds wait_;
    // The screenshot sent last, and the stream's rectangle in it.
    ImageRef last_;
    ImageView lastRectangle_;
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
