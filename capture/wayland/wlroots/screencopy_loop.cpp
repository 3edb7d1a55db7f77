#include "capture/wayland/wlroots/screencopy_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/output_pixels.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/frame_driver.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/wlroots/capture_method.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wlroots/screencopy.h"

#include <algorithm>
#include <chrono>

namespace zentu::wayland {

namespace {

using Clock = StreamClock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

// What the thread holds while it runs; released before the stream reports its end.
struct Session {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Outputs> outputs;
    std::unique_ptr<OutputCapture> capture;
    std::unique_ptr<FrameSource> source;
    StreamGeometry geometry;
    // At a fractional scale, or with a method that copies only whole outputs, the whole output is
    // copied and the rectangle cut out of it (see rectangleIn); else the compositor copies just
    // the rectangle.
    bool copyWholeOutput = false;
    std::unique_ptr<ShmBuffer> buffer;
    // The frame delivered last, kept where a copy of the whole output may bring a frame whose
    // rectangle did not change.
    std::shared_ptr<Image> lastDelivered;
};

Result<Session> openSession(const StreamSettings& settings) {
    Session session;
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    session.connection = std::move(connection.value());
    session.outputs = std::make_unique<Outputs>(*session.connection);
    if (Status refreshed = session.outputs->refresh(); !refreshed) {
        return refreshed.error();
    }
    Result<std::unique_ptr<OutputCapture>> capture =
        OutputCapture::bind(*session.connection, "stream the screen");
    if (!capture) {
        return capture.error();
    }
    session.capture = std::move(capture.value());
    wl_output* output = session.outputs->outputOf(settings.display);
    if (!output) {
        return waylandError("display " + std::to_string(settings.display.id) + " is gone");
    }
    session.source = session.capture->sourceFor(output);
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

// Copies the rectangle once; with damage the compositor answers only once it changed. False when
// a stop came first.
Result<bool> copyRegion(const std::stop_token& stop, Session& session, const WakeSignal& wake,
                        bool withDamage) {
    const std::optional<Rect> region =
        session.copyWholeOutput ? std::nullopt : session.geometry.grabbed;
    return copyFrame(*session.source, region, withDamage, session.capture->shm(), session.buffer,
                     [&]() -> Result<bool> {
                         if (stop.stop_requested()) {
                             return false;
                         }
                         if (Status waited = session.connection->dispatchOrWake(wake.fd(), -1);
                             !waited) {
                             return waited.error();
                         }
                         return true;
                     });
}

// Waits until the deadline or a stop, whichever comes first.
void sleepUntil(const std::stop_token& stop, const Session& session, const WakeSignal& wake,
                Clock::time_point deadline) {
    while (!stop.stop_requested() && Clock::now() < deadline) {
        if (!session.connection->dispatchOrWake(wake.fd(), millisecondsUntil(deadline))) {
            return;
        }
    }
}

} // namespace

std::optional<Error> runScreencopyLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake) {
    Result<Session> opened = openSession(state.settings());
    if (!opened) {
        return state.endWith(opened.error());
    }
    Session& session = *opened;
    const Clock::duration interval = frameInterval(state.settings().minimumFrameIntervalSeconds);
    Clock::time_point nextGrab = Clock::now();
    bool first = true;
    while (!stop.stop_requested()) {
        std::optional<ImageView> pixels;
        if (session.geometry.grabbed) {
            Result<bool> copied = copyRegion(stop, session, wake, !first);
            if (!copied) {
                return state.endWith(copied.error());
            }
            if (!*copied) {
                break;
            }
            pixels = rectangleIn(session, state.settings().display);
        }
        Result<std::shared_ptr<Image>> frame = composeFrame(pixels, session.geometry);
        if (!frame) {
            return state.endWith(frame.error());
        }
        // A copy of the whole output comes when anything on it changed: a frame whose rectangle
        // is as it was is not sent on, as a copy of the rectangle alone would not have come.
        const bool unchanged =
            session.lastDelivered && samePixels(session.lastDelivered->view(), (*frame)->view());
        if (!unchanged) {
            session.lastDelivered = session.copyWholeOutput ? *frame : nullptr;
            state.deliver(std::move(frame.value()));
        }
        if (first) {
            state.settleStart(std::nullopt);
            first = false;
        }
        if (!session.geometry.grabbed) {
            // Nothing of the rectangle is on the display: the one black frame stays true.
            sleepUntil(stop, session, wake, Clock::time_point::max());
            break;
        }
        nextGrab = nextFrameTime(nextGrab, Clock::now(), interval);
        sleepUntil(stop, session, wake, nextGrab);
    }
    return std::nullopt;
}

} // namespace zentu::wayland
