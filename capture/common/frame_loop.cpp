#include "capture/common/frame_loop.h"

#include "capture/common/frame_composer.h"

namespace zentu {

namespace {

// Composes the pixels and hands the frame out, unless it repeats `last` (kept only for a source
// that may repeat): true when it went out, or why it could not be composed.
Result<bool> deliverFrame(StreamState& state, const FrameComposition& compose,
                          const SourcedPixels& pixels, bool mayRepeat,
                          std::shared_ptr<Image>& last) {
    Result<std::shared_ptr<Image>> frame = compose(pixels.pixels);
    if (!frame) {
        return frame.error();
    }
    if (last && samePixels(last->view(), (*frame)->view())) {
        return false;
    }
    if (mayRepeat) {
        last = *frame;
    }
    state.deliver(std::move(frame.value()));
    return true;
}

} // namespace

std::optional<Error> runFrameLoop(const std::stop_token& stop, StreamState& state,
                                  const StreamGeometry& geometry, PixelSource& source) {
    return runFrameLoop(
        stop, state,
        [&geometry](const std::optional<ImageView>& pixels) {
            return composeFrame(pixels, geometry);
        },
        source);
}

std::optional<Error> runFrameLoop(const std::stop_token& stop, StreamState& state,
                                  const FrameComposition& compose, PixelSource& source) {
    bool first = true;
    std::shared_ptr<Image> last;
    while (!stop.stop_requested()) {
        Result<SourcedPixels> next = source.next(stop, first);
        if (!next) {
            return state.endWith(next.error());
        }
        if (next->kind == SourcedPixels::Kind::stopped) {
            break;
        }
        bool delivered = false;
        if (next->kind == SourcedPixels::Kind::fresh) {
            Result<bool> out = deliverFrame(state, compose, *next, source.mayRepeat(), last);
            if (!out) {
                return state.endWith(out.error());
            }
            delivered = *out;
            if (first) {
                // The first frame always goes out: nothing was out before it to repeat.
                state.settleStart(std::nullopt);
                first = false;
            }
        }
        source.pause(stop, delivered);
    }
    return std::nullopt;
}

} // namespace zentu
