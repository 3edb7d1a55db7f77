#include "capture/wayland/pipewire/received_buffer.h"

#include "capture/wayland/pipewire/pipewire_error.h"

#include <algorithm>
#include <cstring>
#include <libyuv/convert_argb.h>

namespace zentu::pipewire {

namespace {

// The image type's pixel size, signed so the bounds arithmetic below stays in one signed type.
constexpr auto signedBytesPerPixel = static_cast<std::int64_t>(bytesPerPixel);

// The crop region clipped to the frame; the whole frame when there is no crop.
BufferRegion visibleRegion(const ReceivedBuffer& buffer) {
    if (!buffer.crop) {
        return {0, 0, buffer.width, buffer.height};
    }
    const BufferRegion& crop = *buffer.crop;
    const std::int64_t left = std::clamp<std::int64_t>(crop.x, 0, buffer.width);
    const std::int64_t top = std::clamp<std::int64_t>(crop.y, 0, buffer.height);
    const std::int64_t right = std::clamp<std::int64_t>(crop.x + crop.width, left, buffer.width);
    const std::int64_t bottom = std::clamp<std::int64_t>(crop.y + crop.height, top, buffer.height);
    return {left, top, right - left, bottom - top};
}

} // namespace

Result<std::shared_ptr<Image>> copyReceivedBuffer(const ReceivedBuffer& buffer) {
    if (buffer.corrupted) {
        return pipeWireError("the stream delivered a corrupted buffer");
    }
    if (buffer.data == nullptr || buffer.width <= 0 || buffer.height <= 0 ||
        buffer.width > maxImageSide || buffer.height > maxImageSide) {
        return pipeWireError("the stream delivered a buffer without a usable picture");
    }
    if (buffer.strideBytes < buffer.width * signedBytesPerPixel) {
        return pipeWireError("the stream delivered rows shorter than the frame is wide");
    }
    const BufferRegion region = visibleRegion(buffer);
    if (region.width <= 0 || region.height <= 0) {
        return pipeWireError("the stream's crop region lies outside its frame");
    }
    // The last byte read is the end of the region's last row; it must lie inside the buffer.
    const std::int64_t firstByte = region.y * buffer.strideBytes + region.x * signedBytesPerPixel;
    const std::int64_t endByte =
        firstByte + (region.height - 1) * buffer.strideBytes + region.width * signedBytesPerPixel;
    if (endByte > static_cast<std::int64_t>(buffer.sizeBytes)) {
        return pipeWireError("the stream delivered a buffer smaller than its frame");
    }

    std::shared_ptr<Image> image =
        Image::allocate(static_cast<int>(region.width), static_cast<int>(region.height));
    if (!image) {
        return pipeWireError("out of memory for a stream frame");
    }
    const std::uint8_t* source = buffer.data + firstByte;
    const int width = image->width();
    const int height = image->height();
    const int sourceStride = static_cast<int>(buffer.strideBytes);
    if (buffer.format == StreamPixelFormat::rgbx || buffer.format == StreamPixelFormat::rgba) {
        // libyuv names formats by a little-endian word: its "ABGR" is bytes R, G, B, A and its
        // "ARGB" is bytes B, G, R, A.
        libyuv::ABGRToARGB(source, sourceStride, image->mutablePixels(),
                           static_cast<int>(image->strideBytes()), width, height);
        return image;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        std::memcpy(image->mutableRow(y), source + static_cast<std::size_t>(y) * buffer.strideBytes,
                    rowBytes);
    }
    return image;
}

} // namespace zentu::pipewire
