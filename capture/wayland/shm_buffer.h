#pragma once

// A wl_shm buffer: memory in an anonymous memfd that this process and the compositor both map, so
// copied pixels cross no socket.

#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct wl_shm;
struct wl_buffer;

namespace zentu::wayland {

// The layout of a buffer the compositor asked for.
struct BufferLayout {
    std::uint32_t format = 0; // a wl_shm format
    int width = 0;
    int height = 0;
    std::size_t strideBytes = 0;
    bool operator==(const BufferLayout&) const = default;
};

// Owns the memfd mapping and the wl_buffer on it; destroys the buffer and unmaps on destruction.
class ShmBuffer {
  public:
    // A new buffer of that layout; one memfd, mapped here, handed to the compositor through a
    // pool that is dropped at once (the buffer keeps the memory).
    static Result<std::unique_ptr<ShmBuffer>> create(wl_shm* shm, const BufferLayout& layout);
    // A new buffer of that layout in this process's memory alone, without a wl_buffer: for a
    // frame copy that fills the memory itself (the tests' frame copies).
    static Result<std::unique_ptr<ShmBuffer>> createUnshared(const BufferLayout& layout);

    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer();

    wl_buffer* buffer() const { return buffer_; }
    const BufferLayout& layout() const { return layout_; }
    std::uint8_t* data() const { return data_; }
    ImageView view() const;

    // Turns the buffer into an image without a copy: the image keeps the mapping, the wl_buffer
    // is destroyed. Null when the layout is not one an image holds.
    static std::shared_ptr<Image> intoImage(std::unique_ptr<ShmBuffer> buffer);

  private:
    // The buffer's memory, mapped, and the memfd it lives in.
    struct Mapping;
    static Result<Mapping> mapMemory(const BufferLayout& layout);

    ShmBuffer(const BufferLayout& layout, wl_buffer* buffer, std::uint8_t* data, std::size_t bytes)
        : layout_(layout), buffer_(buffer), data_(data), bytes_(bytes) {}

    BufferLayout layout_;
    wl_buffer* buffer_;
    std::uint8_t* data_;
    std::size_t bytes_;
};

// True for the formats whose bytes in memory are B, G, R, X/A: what the encoders take as they are.
bool isBgrxInMemory(std::uint32_t shmFormat);

} // namespace zentu::wayland
