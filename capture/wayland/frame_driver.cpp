#include "capture/wayland/frame_driver.h"

#include "capture/wayland/wayland_error.h"

#include <cstring>
#include <vector>

namespace zentu::wayland {

namespace {

// Dispatches events until `done()`; false when `wait` gave up first.
template <class Predicate> Result<bool> dispatchUntil(const EventWait& wait, Predicate done) {
    while (!done()) {
        Result<bool> goOn = wait();
        if (!goOn || !*goOn) {
            return goOn;
        }
    }
    return true;
}

// Puts rows stored bottom-up into top-down order, in place.
void flipRows(const ShmBuffer& buffer) {
    const BufferLayout& layout = buffer.layout();
    std::vector<std::uint8_t> spare(layout.strideBytes);
    // Swaps rows from the ends inward: with height 5, 0 with 4 and 1 with 3, while row 2 stays
    // put.
    for (int top = 0, bottom = layout.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* upper = buffer.data() + static_cast<std::size_t>(top) * layout.strideBytes;
        std::uint8_t* lower = buffer.data() + static_cast<std::size_t>(bottom) * layout.strideBytes;
        std::memcpy(spare.data(), upper, layout.strideBytes);
        std::memcpy(upper, lower, layout.strideBytes);
        std::memcpy(lower, spare.data(), layout.strideBytes);
    }
}

} // namespace

BufferMaker sharedBuffers(wl_shm* shm) {
    return [shm](const BufferLayout& layout) { return ShmBuffer::create(shm, layout); };
}

Result<bool> copyFrame(FrameSource& source, const std::optional<Rect>& region, bool withDamage,
                       const BufferMaker& makeBuffer, std::unique_ptr<ShmBuffer>& buffer,
                       const EventWait& wait) {
    const std::unique_ptr<FrameCopy> frame = source.requestCopy(region);
    Result<bool> described = dispatchUntil(wait, [&] { return frame->described(); });
    if (!described || !*described) {
        return described;
    }
    Result<BufferLayout> layout = frame->bgrxLayout();
    if (!layout) {
        return layout.error();
    }
    if (!buffer || buffer->layout() != *layout) {
        Result<std::unique_ptr<ShmBuffer>> made = makeBuffer(*layout);
        if (!made) {
            return made.error();
        }
        buffer = std::move(made.value());
    }
    frame->copyInto(*buffer, withDamage);
    Result<bool> copied = dispatchUntil(wait, [&] { return frame->finished(); });
    if (!copied || !*copied) {
        return copied;
    }
    if (frame->failed()) {
        return waylandError(region ? "the compositor could not copy the stream's rectangle"
                                   : "the compositor could not copy the output");
    }
    if (frame->yInverted()) {
        flipRows(*buffer);
    }
    return true;
}

} // namespace zentu::wayland
