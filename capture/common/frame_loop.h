#pragma once

// The one loop every live stream runs on its capture thread: take the pixels of the stream's
// rectangle from a pixel source, compose them at the output size, deliver the frame, settle the
// start on the first one, pause. Each capture method only says where its pixels come from and
// how it waits between frames.

#include "capture/common/stream_geometry.h"
#include "capture/common/stream_state.h"
#include "capture/image.h"
#include "capture/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace zentu {

// What a pixel source answers when asked for the next frame.
struct SourcedPixels {
    enum class Kind {
        // New pixels, to be sent on.
        fresh,
        // Nothing new to send: the frame out last stays the stream's answer.
        unchanged,
        // A stop came first.
        stopped,
    };
    Kind kind = Kind::fresh;
    // The stream's rectangle in the source's pixels, valid until the next call; none when
    // nothing of the rectangle lies on the display (the frame is black).
    std::optional<ImageView> pixels;
};

// Where a stream's pixels come from.
class PixelSource {
  public:
    virtual ~PixelSource() = default;
    // The next pixels, waiting for them as the method must (for damage, for the next buffer);
    // `first` holds until a frame is out. An error ends the stream.
    virtual Result<SourcedPixels> next(const std::stop_token& stop, bool first) = 0;
    // Waits out the pause after a frame went out (`delivered`) or did not, ending early on a
    // stop.
    virtual void pause(const std::stop_token& stop, bool delivered) = 0;
    // True for a source whose fresh pixels may repeat the frame out last (a copy of a whole
    // output that changed elsewhere): the loop then sends a frame on only when it differs from
    // the one out last.
    virtual bool mayRepeat() const { return false; }
};

// Makes the output frame of a source's pixels: a new image each call.
using FrameComposition =
    std::function<Result<std::shared_ptr<Image>>(const std::optional<ImageView>& pixels)>;

// Runs the stream until a stop (no error) or an error of the source or of the composition,
// which ends the stream through `state.endWith`: a start still pending fails with it.
std::optional<Error> runFrameLoop(const std::stop_token& stop, StreamState& state,
                                  const FrameComposition& compose, PixelSource& source);

// The same, each frame composed into the stream's geometry (composeFrame): the rectangle scaled
// into its place, black around it.
std::optional<Error> runFrameLoop(const std::stop_token& stop, StreamState& state,
                                  const StreamGeometry& geometry, PixelSource& source);

} // namespace zentu
