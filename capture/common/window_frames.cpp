#include "capture/common/window_frames.h"

#include "capture/common/frame_pacing.h"
#include "capture/common/scaling.h"

namespace zentu {

std::optional<Error> followWindowFrames(const std::stop_token& stop, StreamState& state,
                                        std::chrono::steady_clock::duration interval,
                                        const WindowCopy& copy, const WindowWait& wait) {
    const StreamSettings& settings = state.settings();
    StreamClock::time_point nextCopy = StreamClock::now();
    std::shared_ptr<Image> last;
    while (!stop.stop_requested()) {
        Result<std::optional<ImageView>> copied = copy();
        if (!copied) {
            return state.endWith(copied.error());
        }
        if (!*copied) {
            return std::nullopt;
        }
        Result<std::shared_ptr<Image>> frame = scaleToSize(
            **copied, static_cast<int>(settings.width), static_cast<int>(settings.height));
        if (!frame) {
            return state.endWith(frame.error());
        }
        if (!last || !samePixels((*frame)->view(), last->view())) {
            last = *frame;
            state.deliver(std::move(frame.value()));
            state.settleStart(std::nullopt);
        }
        nextCopy = nextFrameTime(nextCopy, StreamClock::now(), interval);
        wait(stop, nextCopy);
    }
    return std::nullopt;
}

} // namespace zentu
