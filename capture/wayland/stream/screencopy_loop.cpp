/*
 * Runs one screen stream from its connection to its last frame. runScreencopyLoop opens a Session,
 * then repeats four steps: copyRegion fills the session's shared buffer, composeFrame turns the
 * pixels into an image, the state delivers it, and sleepUntil waits for the next turn. An error
 * before the first frame goes to settleStart and the function returns nothing; a later one is the
 * return value. The waits in copyRegion and sleepUntil also watch the wake signal, so that a stop
 * can end them.
 */
#include "capture/wayland/stream/screencopy_loop.h"

#include "capture/common/frame_composer.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/stream_geometry.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/screencopy.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

namespace zentu::wayland {

namespace {

using Clock = StreamClock;

// Rounds up, so 0.4 ms left gives 1 and not 0, which would make sleepUntil spin until the
// deadline. A past deadline gives 0, and a far one such as time_point::max() is capped at 60000,
// after which sleepUntil waits again.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

// What the thread holds while it runs; released before the stream reports its end.
struct Session {
    // Members are destroyed in reverse order, so the buffer and the bound globals go while the
    // connection they belong to is still open; keep the connection first.
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Outputs> outputs;
    Owned<zwlr_screencopy_manager_v1, zwlr_screencopy_manager_v1_destroy> manager;
    Owned<wl_shm, wl_shm_destroy> shm;
    wl_output* output = nullptr;
    StreamGeometry geometry;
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
    session.manager.reset(static_cast<zwlr_screencopy_manager_v1*>(
        session.connection->bind(zwlr_screencopy_manager_v1_interface, 3)));
    session.shm.reset(static_cast<wl_shm*>(session.connection->bind(wl_shm_interface, 1)));
    if (!session.manager || !session.shm) {
        return waylandError(
            "cannot stream the screen: this compositor offers no "
            "zwlr_screencopy_manager_v1 (wlroots compositors such as sway offer it)");
    }
    session.output = session.outputs->outputOf(settings.display);
    if (!session.output) {
        return waylandError("display " + std::to_string(settings.display.id) + " is gone");
    }
    // The rectangle is in the display's own pixels: plan it on the display alone.
    StreamSettings local = settings;
    // Only the copy is moved to the origin: a display at x 1920 is planned at 0, while the
    // caller's settings keep 1920.
    local.display.x = 0;
    local.display.y = 0;
    session.geometry = planStreamGeometry(local, settings.display.width, settings.display.height);
    return session;
}

// Copies the rectangle once; with damage the compositor answers only once it changed. None when
// a stop came first.
Result<std::optional<ImageView>> copyRegion(const std::stop_token& stop, Session& session,
                                            const WakeSignal& wake, bool withDamage) {
    const Rect& grabbed = *session.geometry.grabbed;
    const std::unique_ptr<ScreencopyFrame> frame =
        ScreencopyFrame::capture(session.manager.get(), session.output, grabbed);
    while (!frame->described()) {
        if (stop.stop_requested()) {
            return std::optional<ImageView>();
        }
        // The timeout of -1 sets no limit, so a stop has to come in through the wake signal; the
        // loop then checks again, as the events may concern something else.
        if (Status waited = session.connection->dispatchOrWake(wake.fd(), -1); !waited) {
            return waited.error();
        }
    }
    Result<BufferLayout> layout = frame->bgrxLayout();
    if (!layout) {
        return layout.error();
    }
    // The buffer is reused from copy to copy and replaced only when format, width, height or
    // stride differs.
    if (!session.buffer || session.buffer->layout() != *layout) {
        Result<std::unique_ptr<ShmBuffer>> made = ShmBuffer::create(session.shm.get(), *layout);
        if (!made) {
            return made.error();
        }
        session.buffer = std::move(made.value());
    }
    frame->copyInto(*session.buffer, withDamage);
    while (!frame->finished()) {
        if (stop.stop_requested()) {
            return std::optional<ImageView>();
        }
        if (Status waited = session.connection->dispatchOrWake(wake.fd(), -1); !waited) {
            return waited.error();
        }
    }
    if (frame->failed()) {
        return waylandError("the compositor could not copy the stream's rectangle");
    }
    if (frame->yInverted()) {
        flipRows(*session.buffer);
    }
    // The view points into the session's buffer, which the next copy overwrites, so the caller has
    // to compose its image before it copies again.
    return std::optional<ImageView>(session.buffer->view());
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
        // The error reaches the starter through settleStart; returning it too would make the
        // thread report it a second time as a stop error.
        state.settleStart(opened.error());
        return std::nullopt;
    }
    Session& session = *opened;
    const Clock::duration interval = frameInterval(state.settings().minimumFrameIntervalSeconds);
    Clock::time_point nextGrab = Clock::now();
    bool first = true;
    while (!stop.stop_requested()) {
        std::optional<ImageView> pixels;
        if (session.geometry.grabbed) {
            // The first copy does not wait for damage: on a still screen it would not finish, and
            // startCapture would go on waiting for its first frame.
            Result<std::optional<ImageView>> copied = copyRegion(stop, session, wake, !first);
            if (!copied) {
                if (first) {
                    state.settleStart(copied.error());
                    return std::nullopt;
                }
                return copied.error();
            }
            if (!*copied) {
                break;
            }
            pixels = **copied;
        }
        Result<std::shared_ptr<Image>> frame = composeFrame(pixels, session.geometry);
        if (!frame) {
            if (first) {
                state.settleStart(frame.error());
                return std::nullopt;
            }
            return frame.error();
        }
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
        // A copy with damage may have blocked well past the planned time, so the pacing gets both
        // the plan and the present time.
        nextGrab = nextFrameTime(nextGrab, Clock::now(), interval);
        sleepUntil(stop, session, wake, nextGrab);
    }
    return std::nullopt;
}

} // namespace zentu::wayland
