#include "capture/wayland/wlroots/screencopy_loop.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/output_pixels.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/display_output.h"
#include "capture/wayland/frame_driver.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wlroots/capture_method.h"

namespace zentu::wayland {

namespace {

using Clock = StreamClock;

// What the thread holds while it runs; released before the stream reports its end.
struct Session {
    DisplayOutput display;
    std::unique_ptr<OutputCapture> capture;
    std::unique_ptr<FrameSource> source;
    StreamGeometry geometry;
    // At a fractional scale, or with a method that copies only whole outputs, the whole output is
    // copied and the rectangle cut out of it (see rectangleIn); else the compositor copies just
    // the rectangle.
    bool copyWholeOutput = false;
    std::unique_ptr<ShmBuffer> buffer;
};

Result<Session> openSession(const StreamSettings& settings) {
    Session session;
    Result<DisplayOutput> display = openDisplayOutput(settings.display);
    if (!display) {
        return display.error();
    }
    session.display = std::move(display.value());
    Result<std::unique_ptr<OutputCapture>> capture =
        OutputCapture::bind(*session.display.connection, "stream the screen");
    if (!capture) {
        return capture.error();
    }
    session.capture = std::move(capture.value());
    session.source = session.capture->sourceFor(session.display.output);
    session.geometry = planDisplayLocalGeometry(settings);
    // ext-image-copy-capture knows no region: its copies are always of the whole output.
    session.copyWholeOutput =
        !isWholeScale(settings.display.scale) || session.source->copiesWholeOutput();
    return session;
}

// The stream's rectangle in the copied buffer. wlroots copies a region by scaling its origin and
// size and truncating each, while it draws a window with each edge rounded on its own: at 1.25 a
// window whose top edge falls on output row 187.5 is drawn from row 188 but its region is copied
// from row 187. So at a fractional scale the whole output is copied and the rectangle cut out with
// its edges rounded as the compositor draws them, at the buffer's own ratio to the layout.
std::optional<ImageView> rectangleIn(const Session& session, const Display& display) {
    const ImageView copied = session.buffer->view();
    if (!session.copyWholeOutput) {
        return copied;
    }
    const Rect pixels =
        outputPixelsOf(*session.geometry.grabbed, static_cast<double>(copied.width) / display.width,
                       static_cast<double>(copied.height) / display.height);
    return copied.crop(static_cast<int>(pixels.x), static_cast<int>(pixels.y),
                       static_cast<int>(pixels.width), static_cast<int>(pixels.height));
}

// The stream's pixels by screencopy: each copy after the first held back by the compositor until
// the rectangle changed (copy with damage), at most one copy per minimum frame interval, on a
// grid the copies keep to while the screen keeps changing.
class ScreencopyPixels final : public PixelSource {
  public:
    ScreencopyPixels(Session& session, const StreamSettings& settings, const WakeSignal& wake)
        : session_(session), display_(settings.display), wake_(wake),
          interval_(frameInterval(settings.minimumFrameIntervalSeconds)) {}

    Result<SourcedPixels> next(const std::stop_token& stop, bool first) override {
        if (!session_.geometry.grabbed) {
            if (first) {
                return SourcedPixels{};
            }
            // Nothing of the rectangle is on the display: the one black frame stays true.
            waitUntil(stop, Clock::time_point::max());
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        Result<bool> copied = copyRegion(stop, !first);
        if (!copied) {
            return copied.error();
        }
        if (!*copied) {
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        return SourcedPixels{SourcedPixels::Kind::fresh, rectangleIn(session_, display_)};
    }

    void pause(const std::stop_token& stop, bool /*delivered*/) override {
        nextCopy_ = nextFrameTime(nextCopy_, Clock::now(), interval_);
        waitUntil(stop, nextCopy_);
    }

    // A copy of the whole output comes when anything on it changed, also where the rectangle is
    // as it was: such a frame is not sent on, as a copy of the rectangle alone would not have come.
    bool mayRepeat() const override { return session_.copyWholeOutput; }

  private:
    // Copies the rectangle once; with damage the compositor answers only once it changed. False
    // when a stop came first.
    Result<bool> copyRegion(const std::stop_token& stop, bool withDamage) {
        const std::optional<Rect> region =
            session_.copyWholeOutput ? std::nullopt : session_.geometry.grabbed;
        return copyFrame(*session_.source, region, withDamage,
                         sharedBuffers(session_.capture->shm()), session_.buffer,
                         [&]() -> Result<bool> {
                             if (stop.stop_requested()) {
                                 return false;
                             }
                             if (Status waited = dispatch(-1); !waited) {
                                 return waited.error();
                             }
                             return true;
                         });
    }

    // Dispatches the connection's events until the deadline or a stop.
    void waitUntil(const std::stop_token& stop, Clock::time_point deadline) {
        waitInterruptibly(stop, deadline, [this](int timeoutMilliseconds) {
            return static_cast<bool>(dispatch(timeoutMilliseconds));
        });
    }

    Status dispatch(int timeoutMilliseconds) {
        return session_.display.connection->dispatchOrWake(wake_.fd(), timeoutMilliseconds);
    }

    Session& session_;
    const Display display_;
    const WakeSignal& wake_;
    const Clock::duration interval_;
    Clock::time_point nextCopy_ = Clock::now();
};

} // namespace

std::optional<Error> runScreencopyLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake) {
    Result<Session> opened = openSession(state.settings());
    if (!opened) {
        return state.endWith(opened.error());
    }
    ScreencopyPixels pixels(*opened, state.settings(), wake);
    return runFrameLoop(stop, state, opened->geometry, pixels);
}

} // namespace zentu::wayland
