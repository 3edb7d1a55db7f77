/*
 * Makes the memory behind a wl_shm buffer and passes it on without copying pixels. Both factories
 * go through mapMemory, which checks the layout and gives a sized, mapped memfd; create then puts
 * a wl_buffer on it, while createUnshared leaves that pointer null. From then on the object owns
 * the mapping, until the destructor unmaps it or intoImage hands it to an Image.
 */
#include "capture/wayland/shm_buffer.h"

#include "capture/common/file_descriptor.h"
#include "capture/wayland/wayland_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace zentu::wayland {

namespace {

// Reads errno, so call it right after the failed call, before anything else can overwrite it.
Error systemError(const std::string& what) {
    return waylandError(what + ": " + std::strerror(errno));
}

} // namespace

bool isBgrxInMemory(std::uint32_t shmFormat) {
    // wl_shm formats are little-endian: XRGB8888 is the bytes B, G, R, X.
    return shmFormat == WL_SHM_FORMAT_XRGB8888 || shmFormat == WL_SHM_FORMAT_ARGB8888;
}

// Nothing here unmaps `data`: the descriptor closes with the struct, but the mapping outlives it
// and must pass to a ShmBuffer.
struct ShmBuffer::Mapping {
    FileDescriptor memory;
    std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
};

Result<ShmBuffer::Mapping> ShmBuffer::mapMemory(const BufferLayout& layout) {
    // The sign checks come first, as a negative width cast to std::size_t would become huge. The
    // stride may exceed a row's pixels (padding) but not fall short, or the last row would reach
    // past the mapping.
    if (layout.width <= 0 || layout.height <= 0 || layout.width > maxImageSide ||
        layout.height > maxImageSide ||
        layout.strideBytes < static_cast<std::size_t>(layout.width) * bytesPerPixel ||
        layout.strideBytes > std::size_t{maxImageSide} * 8) {
        return waylandError("the compositor asked for an unusable buffer of " +
                            std::to_string(layout.width) + "x" + std::to_string(layout.height) +
                            ", stride " + std::to_string(layout.strideBytes));
    }
    const std::size_t bytes = layout.strideBytes * static_cast<std::size_t>(layout.height);
    // wl_shm_create_pool takes a signed 32-bit size, hence the limit of 2147483647 bytes. Stride
    // 7680 times height 1080 is 8294400, which fits.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return waylandError("a buffer of " + std::to_string(bytes) +
                            " bytes is more than wl_shm can share");
    }
    // MFD_CLOEXEC: a child the host starts later must not inherit the pixels.
    FileDescriptor memory(memfd_create("zentu-capture-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory.valid()) {
        return systemError("cannot create a shared-memory file");
    }
    if (ftruncate(memory.get(), static_cast<off_t>(bytes)) != 0) {
        return systemError("cannot size a shared-memory file");
    }
    // The compositor must not shrink it under us: sealing keeps the size.
    fcntl(memory.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.get(), 0);
    if (mapped == MAP_FAILED) {
        return systemError("cannot map a shared-memory file");
    }
    return Mapping{std::move(memory), static_cast<std::uint8_t*>(mapped), bytes};
}

Result<std::unique_ptr<ShmBuffer>> ShmBuffer::create(wl_shm* shm, const BufferLayout& layout) {
    Result<Mapping> mapping = mapMemory(layout);
    if (!mapping) {
        return mapping.error();
    }
    // The memfd may close when `mapping` goes out of scope: libwayland duplicates the descriptor
    // for the request.
    wl_shm_pool* pool =
        wl_shm_create_pool(shm, mapping->memory.get(), static_cast<std::int32_t>(mapping->bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, layout.width, layout.height,
                                  static_cast<std::int32_t>(layout.strideBytes), layout.format);
    wl_shm_pool_destroy(pool);
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(layout, buffer, mapping->data, mapping->bytes));
}

Result<std::unique_ptr<ShmBuffer>> ShmBuffer::createUnshared(const BufferLayout& layout) {
    Result<Mapping> mapping = mapMemory(layout);
    if (!mapping) {
        return mapping.error();
    }
    return std::unique_ptr<ShmBuffer>(
        new ShmBuffer(layout, nullptr, mapping->data, mapping->bytes));
}

ShmBuffer::~ShmBuffer() {
    if (buffer_) {
        wl_buffer_destroy(buffer_);
    }
    if (data_) {
        munmap(data_, bytes_);
    }
}

ImageView ShmBuffer::view() const {
    return ImageView{data_, layout_.width, layout_.height, layout_.strideBytes};
}

std::shared_ptr<Image> ShmBuffer::intoImage(std::unique_ptr<ShmBuffer> buffer) {
    if (buffer->buffer_) {
        wl_buffer_destroy(buffer->buffer_);
        buffer->buffer_ = nullptr;
    }
    // With data_ null, the destructor that runs as `buffer` goes out of scope does not unmap the
    // memory handed to the image.
    std::uint8_t* data = std::exchange(buffer->data_, nullptr);
    return Image::adoptMapping(buffer->layout_.width, buffer->layout_.height,
                               buffer->layout_.strideBytes, data, buffer->bytes_);
}

} // namespace zentu::wayland
