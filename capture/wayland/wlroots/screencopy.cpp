/*
 * Copies an output, or a rectangle of it, through wlr-screencopy. There is no lasting session:
 * each ScreencopyFrame asks for one copy and learns its own buffer layout from events. When
 * described() turns true, bgrxLayout yields that layout or an error, and copyInto sends the buffer
 * to be filled. The ready or failed event then settles the frame, and the next copy starts with a
 * new one from ScreencopySource.
 */
#include "capture/wayland/wlroots/screencopy.h"

#include "capture/wayland/wayland_error.h"

#include <wayland-client.h>
#include <wlr-screencopy-unstable-v1-client-protocol.h>

namespace zentu::wayland {

struct ScreencopyFrame::Listener {
    static ScreencopyFrame& self(void* data) { return *static_cast<ScreencopyFrame*>(data); }

    // anyBuffer_ is set whatever the format, so bgrxLayout can tell an unsuitable offer from no
    // offer. The stride is kept as the compositor sent it, since rows may be wider than width
    // times 4. If several BGRX layouts come, the last one is used.
    static void buffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format,
                       std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
        ScreencopyFrame& frame = self(data);
        frame.anyBuffer_ = true;
        if (isBgrxInMemory(format)) {
            frame.bgrx_ =
                BufferLayout{format, static_cast<int>(width), static_cast<int>(height), stride};
        } else {
            frame.otherFormat_ = format;
        }
    }
    // The argument is a bit set, so only the inversion bit is tested and other bits are ignored.
    static void flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
        self(data).yInverted_ = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    static void ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                      std::uint32_t) {
        self(data).ready_ = true;
    }
    static void failed(void* data, zwlr_screencopy_frame_v1*) { self(data).failed_ = true; }
    // The copy covers only the rectangle asked for, so whatever changed is in it.
    static void damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                       std::uint32_t, std::uint32_t) {}
    // A DMA-BUF layout: of no use to a client that reads pixels in shared memory.
    static void linuxDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                            std::uint32_t) {}
    static void bufferDone(void* data, zwlr_screencopy_frame_v1*) { self(data).bufferDone_ = true; }

    static constexpr zwlr_screencopy_frame_v1_listener table = {
        .buffer = buffer,
        .flags = flags,
        .ready = ready,
        .failed = failed,
        .damage = damage,
        .linux_dmabuf = linuxDmabuf,
        .buffer_done = bufferDone,
    };
};

// No region means the whole output. The 0 passed in both requests leaves the pointer out of the
// picture. The listener is given this, so the frame must not move while its proxy exists.
ScreencopyFrame::ScreencopyFrame(zwlr_screencopy_manager_v1* manager, wl_output* output,
                                 const std::optional<Rect>& region) {
    // A region inside an output fits the protocol's 32 bits.
    frame_ =
        region ? zwlr_screencopy_manager_v1_capture_output_region(
                     manager, 0, output, static_cast<std::int32_t>(region->x),
                     static_cast<std::int32_t>(region->y), static_cast<std::int32_t>(region->width),
                     static_cast<std::int32_t>(region->height))
               : zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(frame_, &Listener::table, this);
}

ScreencopyFrame::~ScreencopyFrame() {
    zwlr_screencopy_frame_v1_destroy(frame_);
}

// A failure counts as described, so that a caller waiting for the layout stops and gets the error
// from bgrxLayout. With version 2, one buffer event is enough. With version 3 the same event
// leaves this false until bufferDone_ is set, as a usable layout may still follow.
bool ScreencopyFrame::described() const {
    if (failed_ || bufferDone_) {
        return true;
    }
    // Before version 3 there is no end-of-list event: the shm layout is the only one sent.
    return anyBuffer_ && zwlr_screencopy_frame_v1_get_version(frame_) <
                             ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION;
}

Result<BufferLayout> ScreencopyFrame::bgrxLayout() const {
    if (failed_) {
        return waylandError("the compositor could not capture the output");
    }
    // otherFormat_ is meaningful only when anyBuffer_ is set, hence the choice between two
    // messages.
    if (!bgrx_) {
        return waylandError(anyBuffer_ ? "the compositor offers no BGRX shared-memory buffer "
                                         "(its format is " +
                                             std::to_string(otherFormat_) + ")"
                                       : "the compositor offers no shared-memory buffer");
    }
    return *bgrx_;
}

// With damage, the compositor holds the copy back until the output changes, so a still screen may
// delay the ready event indefinitely. The plain request copies without waiting for a change.
// Either way the call returns at once, and the buffer must live until the frame has finished.
void ScreencopyFrame::copyInto(const ShmBuffer& buffer, bool withDamage) {
    if (withDamage) {
        zwlr_screencopy_frame_v1_copy_with_damage(frame_, buffer.buffer());
    } else {
        zwlr_screencopy_frame_v1_copy(frame_, buffer.buffer());
    }
}

// A frame object serves a single copy, so each request creates a fresh one. The region goes to the
// compositor, so the layout it announces is for that rectangle rather than the whole output.
std::unique_ptr<FrameCopy> ScreencopySource::requestCopy(const std::optional<Rect>& region) {
    return std::make_unique<ScreencopyFrame>(manager_, output_, region);
}

} // namespace zentu::wayland
