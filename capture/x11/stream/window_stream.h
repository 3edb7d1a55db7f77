#pragma once

// A live stream of one window's own pixels (its Composite pixmap), following it as it moves and
// resizes, scaled to the stream's output size; it ends with an error naming the window when the
// window closes or is hidden.

#include "capture/stream_source.h"

#include <memory>

namespace zentu::x11 {

// A new idle stream of the window settings.windowId names, or why none can be made.
Result<std::shared_ptr<LiveStream>> createX11WindowStream(const StreamSettings& settings,
                                                          std::shared_ptr<StreamOutput> delegate);

} // namespace zentu::x11
