#pragma once

// Turning one PipeWire video buffer into an image: the pure part of the stream consumer, tested
// without a PipeWire daemon.

#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zentu::pipewire {

// The byte orders a screen-cast stream is allowed to negotiate (names as PipeWire gives them:
// BGRx is bytes B, G, R, X in memory, the layout of an image).
enum class StreamPixelFormat { bgrx, bgra, rgbx, rgba };

// A rectangle of the buffer, in pixels.
struct BufferRegion {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// One buffer as the stream delivered it.
struct ReceivedBuffer {
    StreamPixelFormat format = StreamPixelFormat::bgrx;
    // The first pixel, and how many bytes from there may be read.
    const std::uint8_t* data = nullptr;
    std::size_t sizeBytes = 0;
    // The negotiated frame size and the buffer's row pitch.
    std::int64_t width = 0, height = 0, strideBytes = 0;
    // The part of the frame that holds the picture, when the producer says so.
    std::optional<BufferRegion> crop;
    // The producer marked the buffer or its data as damaged.
    bool corrupted = false;
};

// The buffer's picture (its crop region, clipped to the frame) as a BGRX image: one pass over the
// rows, copying them whole for BGRx/BGRA and swapping red and blue for RGBx/RGBA. An error for a
// corrupted buffer, an empty region, or a layout that would read outside the buffer.
Result<std::shared_ptr<Image>> copyReceivedBuffer(const ReceivedBuffer& buffer);

} // namespace zentu::pipewire
