/*
 * Runs one stream's capture from connecting to the compositor until a stop or a failure.
 * openSession gathers the connection, the output and the planned geometry; the loop then copies
 * the grabbed rectangle, crops it, composes a frame and delivers it. Both waits, for a copy and
 * for the next frame's time, dispatch Wayland events and watch the wake signal, so a stop can
 * interrupt either.
 */
#include "capture/wayland/stream/screencopy_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/frame_driver.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/capture_method.h"
#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <chrono>

namespace zentu::wayland {

namespace {

using Clock = StreamClock;

// Rounds up, so 0.4 ms left gives 1 and not 0, which would make the caller spin until the
// deadline. A passed deadline gives 0. The cap of 60000 is applied before the cast, so even
// time_point::max() fits an int.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

// What the thread holds while it runs; released before the stream reports its end.
struct Session {
    // Declared first and so destroyed last: the members below it hold objects of this connection,
    // which must go before it does.
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Outputs> outputs;
    std::unique_ptr<OutputCapture> capture;
    std::unique_ptr<FrameSource> source;
    // The output's logical size, for cropping a copy of the whole output to the rectangle.
    int logicalWidth = 0;
    int logicalHeight = 0;
    StreamGeometry geometry;
    // Null until the first copy; each later copy is offered the same buffer again.
    std::unique_ptr<ShmBuffer> buffer;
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
    const OutputInfo* info = session.outputs->infoOf(settings.display);
    // The lookups follow refresh(), so a null here means the display is not among the outputs the
    // compositor lists now.
    if (!output || !info) {
        return waylandError("display " + std::to_string(settings.display.id) + " is gone");
    }
    session.logicalWidth = info->width;
    session.logicalHeight = info->height;
    session.source = session.capture->sourceFor(output);
    session.geometry = planDisplayLocalGeometry(settings);
    return session;
}

// Copies the rectangle once; with damage the compositor answers only once it changed. False when
// a stop came first.
Result<bool> copyRegion(const std::stop_token& stop, Session& session, const WakeSignal& wake,
                        bool withDamage) {
    // The callback is the wait step: false gives up for a stop, an error ends the copy, true
    // carries on. Its dispatch has no time limit, because with damage an unchanged screen may stay
    // silent indefinitely; only the wake signal then lets a stop through.
    return copyFrame(*session.source, session.geometry.grabbed, withDamage, session.capture->shm(),
                     session.buffer, [&]() -> Result<bool> {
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
    // One dispatch can return on an event long before the deadline, so the remaining time is
    // worked out anew each round.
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
            // The first copy asks for no damage: on a still screen it would otherwise wait for a
            // change, and the start would not settle.
            Result<bool> copied = copyRegion(stop, session, wake, !first);
            if (!copied) {
                return state.endWith(copied.error());
            }
            if (!*copied) {
                break;
            }
            // The view lies in session.buffer, which the next copy may overwrite, so the frame is
            // composed before another copy begins.
            pixels = regionOfCopy(session.buffer->view(), *session.source,
                                  *session.geometry.grabbed, session.logicalWidth,
                                  session.logicalHeight);
            if (!pixels) {
                return state.endWith(
                    waylandError("the compositor's copy does not hold the stream's rectangle"));
            }
        }
        Result<std::shared_ptr<Image>> frame = composeFrame(pixels, session.geometry);
        if (!frame) {
            return state.endWith(frame.error());
        }
        // Delivered before the start is settled, so whoever waits for the start finds the first
        // frame already out.
        state.deliver(std::move(frame.value()));
        if (first) {
            state.settleStart(std::nullopt);
            first = false;
        }
        if (!session.geometry.grabbed) {
            // Nothing of the rectangle is on the display: the one black frame stays true.
            sleepUntil(stop, session, wake, Clock::time_point::max());
            break;
        }
        // The pause caps the rate. A change during it is not missed, since damage counts from the
        // previous copy and the next one is then answered without waiting.
        nextGrab = nextFrameTime(nextGrab, Clock::now(), interval);
        sleepUntil(stop, session, wake, nextGrab);
    }
    // A stop is a normal end and carries no error.
    return std::nullopt;
}

} // namespace zentu::wayland
