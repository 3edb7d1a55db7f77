/*
 * Copies the pixels of one window, chosen by app_id and title, into shared memory through the ext
 * toplevel list, capture source and copy protocols. ToplevelCapture::open binds the protocol
 * objects, lists the toplevels and makes a capture source of the single match. Each copy then goes
 * through copyFrame, for which ToplevelSource makes a new ToplevelCopy with its own session. The
 * listeners mostly just record what the compositor said; these records change only while the
 * connection's events are dispatched. copyToplevel runs the whole path once and keeps the buffer
 * as an image.
 */
#include "capture/wayland/wlroots/toplevel_capture.h"

#include "capture/wayland/frame_driver.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"
#include "capture/wayland/wlroots/wlroots_backend.h"

#include <ext-foreign-toplevel-list-v1-client-protocol.h>
#include <ext-image-capture-source-v1-client-protocol.h>
#include <ext-image-copy-capture-v1-client-protocol.h>
#include <vector>
#include <wayland-client.h>

namespace zentu::wayland {

namespace {

using ListOwner = Owned<ext_foreign_toplevel_list_v1, ext_foreign_toplevel_list_v1_destroy>;
using HandleOwner = Owned<ext_foreign_toplevel_handle_v1, ext_foreign_toplevel_handle_v1_destroy>;
using SourceManagerOwner = Owned<ext_foreign_toplevel_image_capture_source_manager_v1,
                                 ext_foreign_toplevel_image_capture_source_manager_v1_destroy>;
using SourceOwner = Owned<ext_image_capture_source_v1, ext_image_capture_source_v1_destroy>;
using CopyManagerOwner =
    Owned<ext_image_copy_capture_manager_v1, ext_image_copy_capture_manager_v1_destroy>;
using SessionOwner =
    Owned<ext_image_copy_capture_session_v1, ext_image_copy_capture_session_v1_destroy>;
using FrameOwner = Owned<ext_image_copy_capture_frame_v1, ext_image_copy_capture_frame_v1_destroy>;
using ShmOwner = Owned<wl_shm, wl_shm_destroy>;

// One toplevel as the list describes it.
struct ListedHandle {
    HandleOwner handle;
    std::string appId;
    std::string title;
    // Set once and never cleared. The entry stays in the list after its window closes, so pointers
    // to it remain valid.
    bool closed = false;
};

// Stands in for events of no interest: libwayland aborts when an event arrives whose listener
// entry is null, so each entry needs a function.
template <class... Args> void ignore(void*, Args...) {}

constexpr ext_foreign_toplevel_handle_v1_listener handleListener = {
    .closed =
        [](void* data, ext_foreign_toplevel_handle_v1*) {
            static_cast<ListedHandle*>(data)->closed = true;
        },
    .done = ignore<ext_foreign_toplevel_handle_v1*>,
    .title =
        [](void* data, ext_foreign_toplevel_handle_v1*, const char* title) {
            // A later title event replaces the earlier one, so the entry holds the latest title
            // dispatched.
            static_cast<ListedHandle*>(data)->title = title ? title : "";
        },
    .app_id = [](void* data, ext_foreign_toplevel_handle_v1*,
                 const char* id) { static_cast<ListedHandle*>(data)->appId = id ? id : ""; },
    .identifier = ignore<ext_foreign_toplevel_handle_v1*, const char*>,
};

// The list's handles, each told its app_id and title before the second round trip ends.
using Handles = std::vector<std::unique_ptr<ListedHandle>>;

constexpr ext_foreign_toplevel_list_v1_listener listListener = {
    .toplevel =
        [](void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
            // Allocated on its own because its address becomes the handle listener's data: the
            // vector may move its pointers as it grows, but the entry itself stays where it is.
            auto listed = std::make_unique<ListedHandle>();
            listed->handle.reset(handle);
            // Attached while the announcement is still being handled, since libwayland drops
            // events of an object that has no listener, and the title and app_id come next.
            ext_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, listed.get());
            static_cast<Handles*>(data)->push_back(std::move(listed));
        },
    .finished = ignore<ext_foreign_toplevel_list_v1*>,
};

// One copy of a toplevel's buffer: the session tells the layouts, a frame carries the copy.
class ToplevelCopy final : public FrameCopy {
  public:
    ToplevelCopy(ext_image_copy_capture_manager_v1* manager, ext_image_capture_source_v1* source);
    // A stopped session counts as described, so that a wait for the layout also ends when no done
    // event will come; bgrxLayout then gives the error.
    bool described() const override { return done_ || failed_; }
    Result<BufferLayout> bgrxLayout() const override {
        // Sizes of 0 (none announced) and below 0 (an unsigned size beyond the range of int) are
        // refused here, before the row length is computed from the width.
        if (failed_ || width_ <= 0 || height_ <= 0) {
            return waylandError("the compositor stopped the window's capture (it closed?)");
        }
        if (!format_) {
            return waylandError("the compositor offers no BGRX shared-memory buffer of the window");
        }
        // Four bytes per pixel and no padding: a window 800 pixels wide has rows of 3200 bytes.
        return BufferLayout{*format_, width_, height_, static_cast<std::size_t>(width_) * 4};
    }
    void copyInto(const ShmBuffer& buffer, bool withDamage) override;
    bool finished() const override { return ready_ || failed_; }
    bool failed() const override { return failed_; }
    bool yInverted() const override { return false; }

  private:
    // The event handlers, defined once the class is complete.
    struct Listener;

    // Declared before the frame, so the frame created from this session is destroyed first.
    SessionOwner session_;
    FrameOwner frame_;
    int width_ = 0, height_ = 0;
    std::optional<std::uint32_t> format_;
    // failed_ is shared by the session's stop and the frame's failure. None of the flags is reset,
    // so an object serves for one copy only.
    bool done_ = false, ready_ = false, failed_ = false;
};

struct ToplevelCopy::Listener {
    // The data pointer is the ToplevelCopy that registered the listener, for session and frame
    // events alike.
    static ToplevelCopy& self(void* data) { return *static_cast<ToplevelCopy*>(data); }
    static void bufferSize(void* data, ext_image_copy_capture_session_v1*, std::uint32_t width,
                           std::uint32_t height) {
        self(data).width_ = static_cast<int>(width);
        self(data).height_ = static_cast<int>(height);
    }
    static void shmFormat(void* data, ext_image_copy_capture_session_v1*, std::uint32_t format) {
        // The first suitable format in the compositor's order is kept; later ones, also those of a
        // repeated description, do not replace it.
        if (isBgrxInMemory(format) && !self(data).format_) {
            self(data).format_ = format;
        }
    }
    // Ends a group of layout events; before it the size or the format may still be missing.
    static void done(void* data, ext_image_copy_capture_session_v1*) { self(data).done_ = true; }
    static void stopped(void* data, ext_image_copy_capture_session_v1*) {
        self(data).failed_ = true;
    }
    static void ready(void* data, ext_image_copy_capture_frame_v1*) { self(data).ready_ = true; }
    static void failed(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t) {
        self(data).failed_ = true;
    }

    // Static because libwayland keeps the pointer to the table and does not copy it; the table
    // must exist as long as the session does.
    static constexpr ext_image_copy_capture_session_v1_listener session = {
        .buffer_size = bufferSize,
        .shm_format = shmFormat,
        // DMA-BUF layouts: of no use to a client that reads pixels in shared memory.
        .dmabuf_device = ignore<ext_image_copy_capture_session_v1*, wl_array*>,
        .dmabuf_format = ignore<ext_image_copy_capture_session_v1*, std::uint32_t, wl_array*>,
        .done = done,
        .stopped = stopped,
    };
    static constexpr ext_image_copy_capture_frame_v1_listener frame = {
        .transform = ignore<ext_image_copy_capture_frame_v1*, std::uint32_t>,
        .damage = ignore<ext_image_copy_capture_frame_v1*, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t>,
        .presentation_time =
            ignore<ext_image_copy_capture_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t>,
        .ready = ready,
        .failed = failed,
    };
};

ToplevelCopy::ToplevelCopy(ext_image_copy_capture_manager_v1* manager,
                           ext_image_capture_source_v1* source)
    : session_(ext_image_copy_capture_manager_v1_create_session(manager, source, 0)) {
    // The object's own address is the listener's data, so it must stay in place while events can
    // arrive; requestCopy creates it on the heap. The 0 passed to create_session sets no options,
    // so the cursor is not painted into the copy.
    ext_image_copy_capture_session_v1_add_listener(session_.get(), &Listener::session, this);
}

// Every copy is a session's first frame, so the whole buffer is asked for.
void ToplevelCopy::copyInto(const ShmBuffer& buffer, bool /*withDamage*/) {
    // Needs a layout that bgrxLayout accepted, as the damage below uses its width and height. The
    // buffer has to be attached before the capture request, which the protocol refuses without
    // one, and must stay alive until ready or failed arrives.
    frame_.reset(ext_image_copy_capture_session_v1_create_frame(session_.get()));
    ext_image_copy_capture_frame_v1_add_listener(frame_.get(), &Listener::frame, this);
    ext_image_copy_capture_frame_v1_attach_buffer(frame_.get(), buffer.buffer());
    ext_image_copy_capture_frame_v1_damage_buffer(frame_.get(), 0, 0, width_, height_);
    ext_image_copy_capture_frame_v1_capture(frame_.get());
}

// The capture method of one toplevel: each copy is a session of its own.
class ToplevelSource final : public FrameSource {
  public:
    ToplevelSource(ext_image_copy_capture_manager_v1* manager, ext_image_capture_source_v1* source)
        : manager_(manager), source_(source) {}
    // The region is ignored: a copy is of the whole toplevel whatever the caller asks for.
    std::unique_ptr<FrameCopy> requestCopy(const std::optional<Rect>& /*region*/) override {
        return std::make_unique<ToplevelCopy>(manager_, source_);
    }

  private:
    // Borrowed, like the source below: ToplevelCapture::Objects owns both and declares them before
    // the method, so they outlive it.
    ext_image_copy_capture_manager_v1* manager_;
    ext_image_capture_source_v1* source_;
};

// Fills `handles` with the open toplevels, each with its app_id and title. The list announces
// into `handles` until it is stopped here, so `handles` must outlive no dispatch of the list's.
Status listHandles(const Connection& connection, const ListOwner& list, Handles& handles) {
    ext_foreign_toplevel_list_v1_add_listener(list.get(), &listListener, &handles);
    // The first round trip brings the handles, the second their descriptions.
    for (int i = 0; i < 2; ++i) {
        if (Status synced = connection.roundtrip(); !synced) {
            return synced;
        }
    }
    // Ends the announcement of new toplevels only. The handles already received still get their
    // events, which is how closed() learns of a window that closes during a later copy.
    ext_foreign_toplevel_list_v1_stop(list.get());
    return Done{};
}

} // namespace

// Every protocol object a capture holds, released in reverse order: the handles before the list
// that announced them.
struct ToplevelCapture::Objects {
    ListOwner list;
    SourceManagerOwner sources;
    CopyManagerOwner copies;
    ShmOwner shm;
    Handles handles;
    // Points into an entry of handles, which are neither removed nor moved while the capture
    // lives. Null only until open has found the window.
    ListedHandle* match = nullptr;
    SourceOwner source;
    std::unique_ptr<ToplevelSource> method;
    // Null before the first copy and again after takeBuffer.
    std::unique_ptr<ShmBuffer> buffer;
};

ToplevelCapture::ToplevelCapture(std::unique_ptr<Objects> objects) : objects_(std::move(objects)) {}

// Defined here because deleting Objects needs its complete type.
ToplevelCapture::~ToplevelCapture() = default;

Result<std::unique_ptr<ToplevelCapture>> ToplevelCapture::open(const Connection& connection,
                                                               const std::string& appId,
                                                               const std::string& title) {
    // Checked before anything is bound, so that the error can name the protocol the compositor
    // lacks.
    for (const char* global :
         {toplevelListGlobal, toplevelImageCaptureGlobal, imageCopyCaptureGlobal}) {
        if (!connection.find(global)) {
            return waylandError(std::string("the compositor does not offer ") + global);
        }
    }
    auto objects = std::make_unique<Objects>();
    // Binding at version 1 limits the compositor to that version's events, which the listeners
    // above cover.
    objects->list.reset(static_cast<ext_foreign_toplevel_list_v1*>(
        connection.bind(ext_foreign_toplevel_list_v1_interface, 1)));
    objects->sources.reset(static_cast<ext_foreign_toplevel_image_capture_source_manager_v1*>(
        connection.bind(ext_foreign_toplevel_image_capture_source_manager_v1_interface, 1)));
    objects->copies.reset(static_cast<ext_image_copy_capture_manager_v1*>(
        connection.bind(ext_image_copy_capture_manager_v1_interface, 1)));
    objects->shm.reset(static_cast<wl_shm*>(connection.bind(wl_shm_interface, shmVersion)));
    if (Status listed = listHandles(connection, objects->list, objects->handles); !listed) {
        return listed.error();
    }
    // The list is searched to its end even after a match: with two open windows "editor" titled
    // "notes", taking the first could capture the wrong one, so that is an error.
    for (const auto& listed : objects->handles) {
        if (!listed->closed && listed->appId == appId && listed->title == title) {
            if (objects->match) {
                return waylandError("two windows have the app_id \"" + appId +
                                    "\" and that title, and which one is meant cannot be told");
            }
            objects->match = listed.get();
        }
    }
    if (!objects->match) {
        return waylandError("the window closed");
    }
    objects->source.reset(ext_foreign_toplevel_image_capture_source_manager_v1_create_source(
        objects->sources.get(), objects->match->handle.get()));
    objects->method =
        std::make_unique<ToplevelSource>(objects->copies.get(), objects->source.get());
    return std::unique_ptr<ToplevelCapture>(new ToplevelCapture(std::move(objects)));
}

Result<std::optional<ImageView>>
ToplevelCapture::copy(const std::function<Result<bool>()>& dispatch) {
    // No region and no damage: each copy is complete and does not wait for the window to change.
    Result<bool> copied = copyFrame(*objects_->method, std::nullopt, false,
                                    sharedBuffers(objects_->shm.get()), objects_->buffer, dispatch);
    if (!copied) {
        // A window that closes during the copy makes it fail too, so the closed flag is asked
        // first and gives the more exact reason.
        return closed() ? waylandError("the window closed") : copied.error();
    }
    // False means that the caller's dispatch function asked to stop: an empty result, not an
    // error.
    if (!*copied) {
        return std::optional<ImageView>();
    }
    // The view is of the buffer kept in objects_, which the next copy is given again.
    return std::optional<ImageView>(objects_->buffer->view());
}

// Leaves the capture without a buffer, the same state as before its first copy.
std::unique_ptr<ShmBuffer> ToplevelCapture::takeBuffer() {
    return std::move(objects_->buffer);
}

// Dispatches nothing itself, so the answer is as recent as the last events dispatched. The match
// is set in every capture that open returns.
bool ToplevelCapture::closed() const {
    return objects_->match->closed;
}

Result<std::shared_ptr<Image>> copyToplevel(const Connection& connection, const std::string& appId,
                                            const std::string& title) {
    Result<std::unique_ptr<ToplevelCapture>> capture =
        ToplevelCapture::open(connection, appId, title);
    if (!capture) {
        return capture.error();
    }
    // This function never answers false, so a copy that succeeds here has filled the buffer and
    // the empty result needs no case of its own.
    Result<std::optional<ImageView>> copied = (*capture)->copy([&]() -> Result<bool> {
        if (Status one = connection.dispatchOnce(); !one) {
            return one.error();
        }
        return true;
    });
    if (!copied) {
        return copied.error();
    }
    // The buffer is taken out first because the capture, with all it still holds, is destroyed on
    // return.
    std::shared_ptr<Image> image = ShmBuffer::intoImage((*capture)->takeBuffer());
    if (!image) {
        return waylandError("the window's buffer is not an image this program can hold");
    }
    return image;
}

} // namespace zentu::wayland
