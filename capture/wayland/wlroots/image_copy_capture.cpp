/*
 * Captures an image source through an ext-image-copy-capture session, one frame object per copy.
 * Session events gather buffer constraints in pending_, and the done event publishes them to
 * constraints_. Each ImageCopyFrame reads that published set by reference, so a frame created
 * before the constraints arrive sees them later. Once the frame is described, bgrxLayout gives the
 * buffer to allocate, copyInto submits it, and the ready or failed event ends the copy.
 */
#include "capture/wayland/wlroots/image_copy_capture.h"

#include "capture/wayland/wayland_error.h"

#include <ext-image-capture-source-v1-client-protocol.h>
#include <ext-image-copy-capture-v1-client-protocol.h>
#include <wayland-client.h>

namespace zentu::wayland {

struct ImageCopySource::Listener {
    static ImageCopySource& self(void* data) { return *static_cast<ImageCopySource*>(data); }

    // Written to pending_ only, so a frame never sees a new size combined with the formats of the
    // previous batch. An unsigned value too large for int ends up negative here, which bgrxLayout
    // rejects along with zero.
    static void bufferSize(void* data, ext_image_copy_capture_session_v1*, std::uint32_t width,
                           std::uint32_t height) {
        self(data).pending_.width = static_cast<int>(width);
        self(data).pending_.height = static_cast<int>(height);
    }
    static void shmFormat(void* data, ext_image_copy_capture_session_v1*, std::uint32_t format) {
        ImageCopyConstraints& pending = self(data).pending_;
        // The first BGRX format offered is taken; the compositor may offer several.
        if (isBgrxInMemory(format)) {
            pending.bgrxFormat = pending.bgrxFormat.value_or(format);
        } else {
            // The last unusable format wins. It serves only to make the error in bgrxLayout more
            // precise.
            pending.otherFormat = format;
        }
    }
    // DMA-BUF buffers are of no use to a client that reads pixels in shared memory.
    static void dmabufDevice(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
    static void dmabufFormat(void*, ext_image_copy_capture_session_v1*, std::uint32_t, wl_array*) {}
    static void done(void* data, ext_image_copy_capture_session_v1*) {
        ImageCopySource& source = self(data);
        source.pending_.done = true;
        // The stopped event writes straight to constraints_, so the pending batch knows nothing of
        // it. Without this line, a done event arriving after a stop would overwrite true with
        // false, and the session would look alive again.
        source.pending_.stopped = source.constraints_.stopped;
        source.constraints_ = source.pending_;
        // A later batch (the output changed size) lists everything again.
        source.pending_ = ImageCopyConstraints{};
    }
    // Bypasses pending_ because no done event need follow a stop. Frames refer to constraints_, so
    // a waiting one becomes both described and finished at once, and counts as failed unless it
    // was already ready.
    static void stopped(void* data, ext_image_copy_capture_session_v1*) {
        self(data).constraints_.stopped = true;
    }

    // libwayland keeps the pointer to this table rather than a copy, so it needs static storage
    // that outlasts the proxies using it.
    static constexpr ext_image_copy_capture_session_v1_listener table = {
        .buffer_size = bufferSize,
        .shm_format = shmFormat,
        .dmabuf_device = dmabufDevice,
        .dmabuf_format = dmabufFormat,
        .done = done,
        .stopped = stopped,
    };
};

// source_ is declared before session_ and therefore initialised first, which the session's
// initialiser relies on. The listener receives this as its data, so the object must stay at one
// address while the session exists. what is stored as a bare pointer and must outlive the object
// and its frames, as a string literal does.
ImageCopySource::ImageCopySource(ext_image_copy_capture_manager_v1* manager,
                                 ext_image_capture_source_v1* source, const char* what)
    : source_(source),
      // Without the paint_cursors option the pointer is left out, as with screencopy's 0.
      session_(ext_image_copy_capture_manager_v1_create_session(manager, source_, 0)), what_(what) {
    ext_image_copy_capture_session_v1_add_listener(session_, &Listener::table, this);
}

std::unique_ptr<ImageCopySource>
ImageCopySource::ofOutput(ext_image_copy_capture_manager_v1* manager,
                          ext_output_image_capture_source_manager_v1* sources, wl_output* output) {
    return std::make_unique<ImageCopySource>(
        manager, ext_output_image_capture_source_manager_v1_create_source(sources, output),
        "the output");
}

ImageCopySource::~ImageCopySource() {
    ext_image_copy_capture_session_v1_destroy(session_);
    ext_image_capture_source_v1_destroy(source_);
}

// The frame gets a reference to constraints_, not a snapshot, so it must be destroyed before this
// source. The session persists between calls, so later frames can use constraints that have
// already arrived.
std::unique_ptr<FrameCopy> ImageCopySource::requestCopy(const std::optional<Rect>&) {
    return std::make_unique<ImageCopyFrame>(session_, constraints_, what_);
}

struct ImageCopyFrame::Listener {
    static ImageCopyFrame& self(void* data) { return *static_cast<ImageCopyFrame*>(data); }

    // Output transforms are applied by the compositor to what it copies, as with screencopy.
    static void transform(void*, ext_image_copy_capture_frame_v1*, std::uint32_t) {}
    // Every copy fills the whole buffer (see copyInto), so the changed parts need no tracking.
    static void damage(void*, ext_image_copy_capture_frame_v1*, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t) {}
    static void presentationTime(void*, ext_image_copy_capture_frame_v1*, std::uint32_t,
                                 std::uint32_t, std::uint32_t) {}
    static void ready(void* data, ext_image_copy_capture_frame_v1*) { self(data).ready_ = true; }
    static void failed(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t) {
        self(data).failed_ = true;
    }

    static constexpr ext_image_copy_capture_frame_v1_listener table = {
        .transform = transform,
        .damage = damage,
        .presentation_time = presentationTime,
        .ready = ready,
        .failed = failed,
    };
};

// Creating the frame asks for no pixels yet; that starts with copyInto. Events are delivered only
// on dispatch, so attaching the listener right after creation misses none.
ImageCopyFrame::ImageCopyFrame(ext_image_copy_capture_session_v1* session,
                               const ImageCopyConstraints& constraints, const char* what)
    : frame_(ext_image_copy_capture_session_v1_create_frame(session)), constraints_(constraints),
      what_(what) {
    ext_image_copy_capture_frame_v1_add_listener(frame_, &Listener::table, this);
}

ImageCopyFrame::~ImageCopyFrame() {
    ext_image_copy_capture_frame_v1_destroy(frame_);
}

// Meant to be called once described() is true. The stop is tested first because it can arrive
// before any constraints, and the missing size would then hide the real cause.
Result<BufferLayout> ImageCopyFrame::bgrxLayout() const {
    if (constraints_.stopped) {
        return waylandError(std::string("the compositor stopped the capture of ") + what_);
    }
    if (constraints_.width <= 0 || constraints_.height <= 0) {
        return waylandError(std::string("the compositor gives no size for ") + what_);
    }
    if (!constraints_.bgrxFormat) {
        return waylandError(constraints_.otherFormat
                                ? "the compositor offers no BGRX shared-memory buffer (its format "
                                  "is " +
                                      std::to_string(*constraints_.otherFormat) + ")"
                                : "the compositor offers no shared-memory buffer");
    }
    // The session announces no stride, so rows are packed at 4 bytes per BGRX pixel: a width of
    // 1920 gives 7680 bytes.
    const int width = constraints_.width;
    return BufferLayout{*constraints_.bgrxFormat, width, constraints_.height,
                        static_cast<std::uint32_t>(width) * 4};
}

// The buffer must be attached and its damage declared before the capture request, which submits
// both. The rectangle comes from the buffer's own layout, because constraints_ may have moved on
// to another size since it was allocated. The outcome arrives later as a ready or failed event, so
// the buffer has to stay alive until then.
void ImageCopyFrame::copyInto(const ShmBuffer& buffer, bool) {
    const BufferLayout& layout = buffer.layout();
    ext_image_copy_capture_frame_v1_attach_buffer(frame_, buffer.buffer());
    ext_image_copy_capture_frame_v1_damage_buffer(frame_, 0, 0, layout.width, layout.height);
    ext_image_copy_capture_frame_v1_capture(frame_);
}

} // namespace zentu::wayland
