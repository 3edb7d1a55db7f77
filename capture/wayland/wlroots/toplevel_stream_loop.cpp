#include "capture/wayland/wlroots/toplevel_stream_loop.h"

#include "capture/common/frame_loop.h"
#include "capture/common/frame_pacing.h"
#include "capture/common/interruptible_wait.h"
#include "capture/common/scaling.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/wlroots/sway_ipc.h"
#include "capture/wayland/wlroots/sway_tree.h"
#include "capture/wayland/wlroots/toplevel_capture.h"

namespace zentu::wayland {

namespace {

// The window's capture on a connection of the thread's own.
struct FollowedToplevel {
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

// The window's own pixels, copied at most once per minimum frame interval on a grid the copies
// keep to; the copy fails once the window has closed.
class ToplevelPixels final : public PixelSource {
  public:
    ToplevelPixels(FollowedToplevel& window, const StreamSettings& settings, const WakeSignal& wake)
        : window_(window), windowId_(*settings.windowId), wake_(wake),
          interval_(frameInterval(settings.minimumFrameIntervalSeconds)) {}

    Result<SourcedPixels> next(const std::stop_token& stop, bool /*first*/) override {
        const auto dispatch = [&]() -> Result<bool> {
            if (stop.stop_requested()) {
                return false;
            }
            if (Status waited = window_.connection->dispatchOrWake(wake_.fd(), -1); !waited) {
                return waited.error();
            }
            return true;
        };
        Result<std::optional<ImageView>> copied = window_.capture->copy(dispatch);
        if (!copied || window_.capture->closed()) {
            return Error::own("the window " + windowId_ + " closed");
        }
        if (!*copied) {
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        return SourcedPixels{SourcedPixels::Kind::fresh, **copied};
    }

    void pause(const std::stop_token& stop, bool /*delivered*/) override {
        nextCopy_ = nextFrameTime(nextCopy_, StreamClock::now(), interval_);
        waitInterruptibly(stop, nextCopy_, [this](int timeoutMilliseconds) {
            return static_cast<bool>(
                window_.connection->dispatchOrWake(wake_.fd(), timeoutMilliseconds));
        });
    }

    // The window's buffer is copied whether or not it changed: a frame goes out only when it
    // differs from the one out last.
    bool mayRepeat() const override { return true; }

  private:
    FollowedToplevel& window_;
    const std::string windowId_;
    const WakeSignal& wake_;
    const StreamClock::duration interval_;
    StreamClock::time_point nextCopy_ = StreamClock::now();
};

} // namespace

std::optional<Error> runToplevelStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake,
                                           const std::optional<std::string>& swaySocket) {
    const StreamSettings& settings = state.settings();
    Result<FollowedToplevel> window = follow(*settings.windowId, swaySocket);
    if (!window) {
        return state.endWith(window.error());
    }
    ToplevelPixels pixels(*window, settings, wake);
    // The whole window, whatever size it takes, is scaled to the output size.
    const auto scaleWhole = [&settings](const std::optional<ImageView>& copied) {
        return scaleToSize(*copied, static_cast<int>(settings.width),
                           static_cast<int>(settings.height));
    };
    return runFrameLoop(stop, state, scaleWhole, pixels);
}

} // namespace zentu::wayland
