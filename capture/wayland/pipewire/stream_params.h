#pragma once

// The parameters a screen-cast stream consumer offers PipeWire: the formats it takes, and once a
// format is fixed, the buffers and metadata it wants.

#include "capture/wayland/pipewire/received_buffer.h"

#include <cstdint>
#include <optional>
#include <spa/pod/builder.h>
#include <spa/pod/pod.h>

namespace zentu::pipewire {

// Most frames per second a stream is asked for.
inline constexpr std::uint32_t maxFramesPerSecond = 60;

// The video formats this consumer takes (BGRx first, the image layout), raw and at most 60 fps.
const spa_pod* buildFormatOffer(spa_pod_builder& builder);

// After a format is fixed: buffers in shared memory (memfd or plain memory, never DMA-BUF, which
// needs a GPU to read), with a header (for the corrupted flag) and a crop region.
const spa_pod* buildBufferRequest(spa_pod_builder& builder);
const spa_pod* buildHeaderMetaRequest(spa_pod_builder& builder);
const spa_pod* buildCropMetaRequest(spa_pod_builder& builder);

// The format and size a fixed format parameter names; none for a format this consumer did not
// offer.
struct FixedFormat {
    StreamPixelFormat format = StreamPixelFormat::bgrx;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
std::optional<FixedFormat> parseFixedFormat(const spa_pod* param);

} // namespace zentu::pipewire
