#pragma once

// A live stream of one rectangle of a display on X11: the capture thread opens its own X
// connection, grabs the rectangle whenever XDamage reports a change in it (at most once per
// minimum frame interval), leaves out the excluded applications' windows, scales to the output
// size and hands each frame to the outputs as a new image.

#include "capture/platform.h"
#include "capture/result.h"

#include <memory>

namespace zentu::x11 {

// Checks the settings and makes an idle stream, or says why the settings cannot be streamed
// ("invalid output size 0x600"). `delegate` (may be null) is told when the stream ends with an
// error.
Result<std::shared_ptr<LiveStream>> createX11LiveStream(const StreamSettings& settings,
                                                        std::shared_ptr<StreamOutput> delegate);

} // namespace zentu::x11
