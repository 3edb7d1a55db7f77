#pragma once

// A live stream of a rectangle of one display, opened the one way every user opens one: the
// settings with the host's applications left out, then create, add the output, start.

#include "capture/platform.h"

#include <cstdint>
#include <memory>

namespace zentu {

// A rectangle of a display (display pixels, origin at its top-left) and the size it is scaled to.
struct StreamRegion {
    double x = 0, y = 0, width = 0, height = 0;
    std::int64_t outputWidth = 0, outputHeight = 0;
};

// Settings for a stream of `region` on `display` at up to 60 frames a second, with the windows of
// every application of the content that streams leave out (the host's) excluded.
StreamSettings regionStreamSettings(const ShareableContent& content, const Display& display,
                                    const StreamRegion& region);

// A running stream: made with `output` as its delegate and its one output, started (the first
// frame is out), or why not.
Result<std::shared_ptr<LiveStream>> openStream(StreamSource& source, const StreamSettings& settings,
                                               std::shared_ptr<StreamOutput> output);

} // namespace zentu
