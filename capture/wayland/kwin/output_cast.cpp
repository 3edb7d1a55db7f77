/*
 * Asks KWin for a cast of one output and blocks until KWin answers or the time is up. The request
 * is answered by events, which the listener turns into the flags and the node number held by the
 * OutputCast itself. start() dispatches the connection until one of those flags is set, then
 * judges the outcome from them.
 */
#include "capture/wayland/kwin/output_cast.h"

#include "capture/common/interruptible_wait.h"
#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"

#include <kde-zkde-screencast-unstable-v1-client-protocol.h>
#include <wayland-client.h>

namespace zentu::kwin {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

void OutputCast::ManagerRelease::operator()(zkde_screencast_unstable_v1* manager) const {
    zkde_screencast_unstable_v1_destroy(manager);
}

void OutputCast::StreamClose::operator()(zkde_screencast_stream_unstable_v1* stream) const {
    zkde_screencast_stream_unstable_v1_close(stream);
}

Result<std::unique_ptr<OutputCast>> OutputCast::start(const wayland::Connection& connection,
                                                      wl_output* output,
                                                      std::chrono::milliseconds timeout) {
    std::unique_ptr<OutputCast> cast(new OutputCast());
    cast->manager_.reset(static_cast<zkde_screencast_unstable_v1*>(
        connection.bind(zkde_screencast_unstable_v1_interface, wayland::kwinScreencastVersion)));
    if (!cast->manager_) {
        return wayland::waylandError(std::string("cannot cast the screen: KWin does not offer ") +
                                     screencastGlobal + " to this program");
    }
    cast->stream_.reset(zkde_screencast_unstable_v1_stream_output(
        cast->manager_.get(), output, ZKDE_SCREENCAST_UNSTABLE_V1_POINTER_HIDDEN));
    // libwayland keeps the pointer to this table and does not copy it, so it must be static to
    // outlive the call.
    static const zkde_screencast_stream_unstable_v1_listener listener = {
        .closed =
            [](void* data, zkde_screencast_stream_unstable_v1*) {
                static_cast<OutputCast*>(data)->closed_ = true;
            },
        .created =
            [](void* data, zkde_screencast_stream_unstable_v1*, std::uint32_t node) {
                static_cast<OutputCast*>(data)->node_ = node;
                static_cast<OutputCast*>(data)->created_ = true;
            },
        .failed =
            [](void* data, zkde_screencast_stream_unstable_v1*, const char* error) {
                // A failure also sets closed_, so the wait below needs to watch only two flags;
                // the text is copied because it belongs to the event.
                static_cast<OutputCast*>(data)->failure_ = error ? error : "no reason given";
                static_cast<OutputCast*>(data)->closed_ = true;
            },
    };
    // The raw pointer stays good when the unique_ptr is moved out to the caller, as the object
    // itself does not move. Events are delivered only by dispatching, so none can slip by before
    // this line.
    zkde_screencast_stream_unstable_v1_add_listener(cast->stream_.get(), &listener, cast.get());
    const Clock::time_point deadline = Clock::now() + timeout;
    // A dispatch may return without the awaited event, hence the loop. Each round waits only for
    // what is left: with a timeout of 2000 ms and a wake after 300 ms, the next wait is about 1700
    // ms.
    while (!cast->created_ && !cast->closed_) {
        if (Clock::now() >= deadline) {
            return wayland::waylandError("KWin did not start the screen cast in time");
        }
        if (Status dispatched = connection.dispatchOrWake(-1, pollMillisecondsUntil(deadline));
            !dispatched) {
            return dispatched.error();
        }
    }
    if (!cast->created_) {
        return wayland::waylandError(
            "KWin refused the screen cast: " +
            (cast->failure_.empty() ? "it closed the stream" : cast->failure_));
    }
    return cast;
}

} // namespace zentu::kwin
