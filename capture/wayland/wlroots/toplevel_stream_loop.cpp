/*
 * Turns a window id into a running capture and leaves pacing and delivery to followWindowFrames.
 * The id is looked up through sway's IPC, and the app_id and title found there pick the toplevel
 * to capture. The frame loop then gets two callbacks, one that copies and one that waits; both
 * dispatch the same connection and both pass it the wake descriptor, so neither has to sit out a
 * long wait.
 */
#include "capture/wayland/wlroots/toplevel_stream_loop.h"

#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/window_frames.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/wlroots/sway_ipc.h"
#include "capture/wayland/wlroots/sway_tree.h"
#include "capture/wayland/wlroots/toplevel_capture.h"

namespace zentu::wayland {

namespace {

// The window's capture on a connection of the thread's own.
struct FollowedToplevel {
    // Declared before the capture so that it is destroyed after it: members go in reverse order,
    // and the capture was opened on this connection.
    std::unique_ptr<Connection> connection;
    std::unique_ptr<ToplevelCapture> capture;
};

Result<FollowedToplevel> follow(const std::string& hostId,
                                const std::optional<std::string>& swaySocket) {
    Result<SwayWindow> named = swayWindowWithId(swaySocket, hostId);
    if (!named) {
        return named.error();
    }
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    Result<std::unique_ptr<ToplevelCapture>> capture =
        ToplevelCapture::open(**connection, named->appId, named->title);
    if (!capture) {
        return Error::own("window " + hostId + ": " + capture.error().localizedDescription());
    }
    return FollowedToplevel{std::move(connection.value()), std::move(capture.value())};
}

} // namespace

std::optional<Error> runToplevelStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake,
                                           const std::optional<std::string>& swaySocket) {
    const StreamSettings& settings = state.settings();
    // The id must be set here; createStream starts this loop only when it is.
    Result<FollowedToplevel> window = follow(*settings.windowId, swaySocket);
    if (!window) {
        return state.endWith(window.error());
    }
    const Connection& connection = *window->connection;
    const auto dispatch = [&]() -> Result<bool> {
        // Checked before each wait, because the wait below has no timeout (-1): false makes the
        // copy give up instead of blocking again after a stop.
        if (stop.stop_requested()) {
            return false;
        }
        if (Status waited = connection.dispatchOrWake(wake.fd(), -1); !waited) {
            return waited.error();
        }
        return true;
    };
    const Error closed = Error::own("the window " + *settings.windowId + " closed");
    return followWindowFrames(
        stop, state, frameInterval(settings.minimumFrameIntervalSeconds),
        [&]() -> Result<std::optional<ImageView>> {
            Result<std::optional<ImageView>> copied = window->capture->copy(dispatch);
            if (!copied || window->capture->closed()) {
                return closed;
            }
            return copied;
        },
        [&](const std::stop_token& waitStop, StreamClock::time_point deadline) {
            // The pause between frames also dispatches, so the window's events are taken in while
            // no copy is running.
            waitInterruptibly(waitStop, deadline, [&](int timeoutMilliseconds) {
                return static_cast<bool>(connection.dispatchOrWake(wake.fd(), timeoutMilliseconds));
            });
        });
}

} // namespace zentu::wayland
