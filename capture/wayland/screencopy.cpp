/*
 * Copies an output's pixels into shared memory through the wlr-screencopy protocol. A
 * ScreencopyFrame sends the request, and its listener records the compositor's answers in members
 * that the query methods read. A frame does not advance by itself: the caller dispatches the
 * connection until described() holds, takes bgrxLayout(), calls copyInto() with a matching buffer,
 * then dispatches until finished(). copyOutput runs that whole sequence, blocking, and flips the
 * rows if needed.
 */
#include "capture/wayland/screencopy.h"

#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

namespace zentu::wayland {

// Nested so that the callbacks can reach the frame's private members. They run while the
// connection dispatches and only store values, leaving decisions to the caller.
struct ScreencopyFrame::Listener {
    static ScreencopyFrame& self(void* data) { return *static_cast<ScreencopyFrame*>(data); }

    // The entries are positional and must keep the protocol's event order: buffer, flags, ready,
    // failed, damage, linux_dmabuf, buffer_done.
    static constexpr zwlr_screencopy_frame_v1_listener table = {
        // buffer: one wl_shm layout the compositor can fill.
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
           std::uint32_t height, std::uint32_t stride) {
            ScreencopyFrame& frame = self(data);
            frame.anyBuffer_ = true;
            if (isBgrxInMemory(format)) {
                frame.bgrx_ =
                    BufferLayout{format, static_cast<int>(width), static_cast<int>(height), stride};
            } else {
                // Kept only to name a format in bgrxLayout()'s error message; the last one sent
                // wins.
                frame.otherFormat_ = format;
            }
        },
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
            self(data).yInverted_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
        },
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
            self(data).ready_ = true;
        },
        [](void* data, zwlr_screencopy_frame_v1*) { self(data).failed_ = true; },
        [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t x, std::uint32_t y,
           std::uint32_t width, std::uint32_t height) {
            self(data).damage_.push_back(Rect{x, y, width, height});
        },
        // A DMA-BUF layout: of no use to a client that reads pixels in shared memory.
        [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
        [](void* data, zwlr_screencopy_frame_v1*) { self(data).bufferDone_ = true; },
    };
};

std::unique_ptr<ScreencopyFrame> ScreencopyFrame::capture(zwlr_screencopy_manager_v1* manager,
                                                          wl_output* output,
                                                          const std::optional<Rect>& region) {
    // std::make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<ScreencopyFrame> frame(new ScreencopyFrame);
    // A region inside an output fits the protocol's 32 bits.
    frame->frame_ =
        region ? zwlr_screencopy_manager_v1_capture_output_region(
                     manager, 0, output, static_cast<std::int32_t>(region->x),
                     static_cast<std::int32_t>(region->y), static_cast<std::int32_t>(region->width),
                     static_cast<std::int32_t>(region->height))
               : zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    // The listener holds the frame's raw address, which stays fixed because the object lives on
    // the heap and cannot be copied. Adding it after the request loses no event, since events are
    // delivered only while the connection dispatches.
    zwlr_screencopy_frame_v1_add_listener(frame->frame_, &Listener::table, frame.get());
    return frame;
}

ScreencopyFrame::~ScreencopyFrame() {
    if (frame_) {
        zwlr_screencopy_frame_v1_destroy(frame_);
    }
}

bool ScreencopyFrame::described() const {
    // Failure counts as described, or a caller waiting for this would wait on. At version 3 a
    // buffer event alone is not enough and buffer_done must follow; at version 1 the buffer event
    // suffices.
    if (failed_ || bufferDone_) {
        return true;
    }
    // Before version 3 there is no end-of-list event: the shm layout is the only one sent.
    return anyBuffer_ && zwlr_screencopy_frame_v1_get_version(frame_) <
                             ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
}

// Meaningful once described() is true: earlier, a layout still on its way would be reported as
// missing.
Result<BufferLayout> ScreencopyFrame::bgrxLayout() const {
    if (failed_) {
        return waylandError("the compositor could not capture the output");
    }
    if (!bgrx_) {
        return waylandError(anyBuffer_ ? "the compositor offers no BGRX shared-memory buffer "
                                         "(its format is " +
                                             std::to_string(otherFormat_) + ")"
                                       : "the compositor offers no shared-memory buffer");
    }
    return *bgrx_;
}

// The buffer must have the layout from bgrxLayout() and stay alive until finished(), as the
// compositor writes into it in the meantime.
void ScreencopyFrame::copyInto(const ShmBuffer& buffer, bool withDamage) {
    if (withDamage) {
        zwlr_screencopy_frame_v1_copy_with_damage(frame_, buffer.buffer());
    } else {
        zwlr_screencopy_frame_v1_copy(frame_, buffer.buffer());
    }
}

void flipRows(const ShmBuffer& buffer) {
    const BufferLayout& layout = buffer.layout();
    std::vector<std::uint8_t> spare(layout.strideBytes);
    // Whole strides are swapped, padding included, until the indexes meet: with 5 rows, 0 swaps
    // with 4 and 1 with 3, and row 2 stays. A height of 0 or 1 swaps nothing.
    for (int top = 0, bottom = layout.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* upper = buffer.data() + static_cast<std::size_t>(top) * layout.strideBytes;
        std::uint8_t* lower = buffer.data() + static_cast<std::size_t>(bottom) * layout.strideBytes;
        std::memcpy(spare.data(), upper, layout.strideBytes);
        std::memcpy(upper, lower, layout.strideBytes);
        std::memcpy(lower, spare.data(), layout.strideBytes);
    }
}

// Takes over `reuse` whatever happens: it is returned if its layout fits and the copy succeeds,
// and freed otherwise, so after an error the caller no longer has it.
Result<std::unique_ptr<ShmBuffer>> copyOutput(const Connection& connection,
                                              zwlr_screencopy_manager_v1* manager, wl_shm* shm,
                                              wl_output* output, const std::optional<Rect>& region,
                                              std::unique_ptr<ShmBuffer> reuse) {
    const std::unique_ptr<ScreencopyFrame> frame =
        ScreencopyFrame::capture(manager, output, region);
    // This wait ends on a failed capture too, which bgrxLayout() then reports as an error.
    if (Status described = connection.dispatchUntil([&] { return frame->described(); });
        !described) {
        return described.error();
    }
    Result<BufferLayout> layout = frame->bgrxLayout();
    if (!layout) {
        return layout.error();
    }
    std::unique_ptr<ShmBuffer> buffer = std::move(reuse);
    if (!buffer || buffer->layout() != *layout) {
        Result<std::unique_ptr<ShmBuffer>> made = ShmBuffer::create(shm, *layout);
        if (!made) {
            return made.error();
        }
        buffer = std::move(made.value());
    }
    // Without damage the copy does not wait for a change; with it, an unchanged output would hold
    // up this blocking call.
    frame->copyInto(*buffer, false);
    if (Status copied = connection.dispatchUntil([&] { return frame->finished(); }); !copied) {
        return copied.error();
    }
    if (frame->failed()) {
        return waylandError("the compositor could not copy the output");
    }
    // Asked only now because the flags event belongs to the copy, not to the description of the
    // layout.
    if (frame->yInverted()) {
        flipRows(*buffer);
    }
    return buffer;
}

} // namespace zentu::wayland
