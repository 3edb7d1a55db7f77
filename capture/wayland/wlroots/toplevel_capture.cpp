#include "capture/wayland/wlroots/toplevel_capture.h"

#include "capture/wayland/frame_driver.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"
#include "capture/wayland/wlroots/image_copy_capture.h"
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
using CopyManagerOwner =
    Owned<ext_image_copy_capture_manager_v1, ext_image_copy_capture_manager_v1_destroy>;
using ShmOwner = Owned<wl_shm, wl_shm_destroy>;

// One toplevel as the list describes it.
struct ListedHandle {
    HandleOwner handle;
    std::string appId;
    std::string title;
    bool closed = false;
};

template <class... Args> void ignore(void*, Args...) {}

constexpr ext_foreign_toplevel_handle_v1_listener handleListener = {
    .closed = [](void* data,
                 ext_foreign_toplevel_handle_v1*) { static_cast<ListedHandle*>(data)->closed = true; },
    .done = ignore<ext_foreign_toplevel_handle_v1*>,
    .title = [](void* data, ext_foreign_toplevel_handle_v1*,
                const char* title) { static_cast<ListedHandle*>(data)->title = title ? title : ""; },
    .app_id = [](void* data, ext_foreign_toplevel_handle_v1*,
                 const char* id) { static_cast<ListedHandle*>(data)->appId = id ? id : ""; },
    .identifier = ignore<ext_foreign_toplevel_handle_v1*, const char*>,
};

// The list's handles, each told its app_id and title before the second round trip ends.
using Handles = std::vector<std::unique_ptr<ListedHandle>>;

constexpr ext_foreign_toplevel_list_v1_listener listListener = {
    .toplevel =
        [](void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
            auto listed = std::make_unique<ListedHandle>();
            listed->handle.reset(handle);
            ext_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, listed.get());
            static_cast<Handles*>(data)->push_back(std::move(listed));
        },
    .finished = ignore<ext_foreign_toplevel_list_v1*>,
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
    ext_foreign_toplevel_list_v1_stop(list.get());
    return Done{};
}

} // namespace

Result<std::shared_ptr<Image>> copyToplevel(const Connection& connection, const std::string& appId,
                                            const std::string& title) {
    for (const char* global : {toplevelListGlobal, toplevelImageCaptureGlobal,
                               imageCopyCaptureGlobal}) {
        if (!connection.find(global)) {
            return waylandError(std::string("the compositor does not offer ") + global);
        }
    }
    ListOwner list(static_cast<ext_foreign_toplevel_list_v1*>(
        connection.bind(ext_foreign_toplevel_list_v1_interface, 1)));
    SourceManagerOwner sources(static_cast<ext_foreign_toplevel_image_capture_source_manager_v1*>(
        connection.bind(ext_foreign_toplevel_image_capture_source_manager_v1_interface, 1)));
    CopyManagerOwner copies(static_cast<ext_image_copy_capture_manager_v1*>(
        connection.bind(ext_image_copy_capture_manager_v1_interface, 1)));
    ShmOwner shm(static_cast<wl_shm*>(connection.bind(wl_shm_interface, shmVersion)));
    // Declared after the list: destroyed before it, and the list announces nothing after stop.
    Handles handles;
    if (Status listed = listHandles(connection, list, handles); !listed) {
        return listed.error();
    }
    ext_foreign_toplevel_handle_v1* match = nullptr;
    for (const auto& listed : handles) {
        if (!listed->closed && listed->appId == appId && listed->title == title) {
            if (match) {
                return waylandError("two windows have the app_id \"" + appId +
                                    "\" and that title, and which one is meant cannot be told");
            }
            match = listed->handle.get();
        }
    }
    if (!match) {
        return waylandError("the window closed");
    }
    // The session owns the source made from the handle.
    ImageCopySource method(
        copies.get(),
        ext_foreign_toplevel_image_capture_source_manager_v1_create_source(sources.get(), match),
        "the window");
    std::unique_ptr<ShmBuffer> buffer;
    Result<bool> copied = copyFrame(method, std::nullopt, false, sharedBuffers(shm.get()), buffer,
                                    [&]() -> Result<bool> {
                                        if (Status one = connection.dispatchOnce(); !one) {
                                            return one.error();
                                        }
                                        return true;
                                    });
    if (!copied) {
        return copied.error();
    }
    std::shared_ptr<Image> image = ShmBuffer::intoImage(std::move(buffer));
    if (!image) {
        return waylandError("the window's buffer is not an image this program can hold");
    }
    return image;
}

} // namespace zentu::wayland
