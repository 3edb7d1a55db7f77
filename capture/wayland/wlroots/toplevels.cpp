/*
 * Keeps a list of the compositor's windows up to date from protocol events. The manager's listener
 * adds a handle for each announced window, and the handle's own listener collects changes in a
 * pending description, which a done event copies to the current one. Nothing here reads the
 * connection by itself after creation: the list changes only while someone dispatches it, so a
 * caller wanting fresh data makes a round trip before asking for the windows.
 */
#include "capture/wayland/wlroots/toplevels.h"

#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"

#include <algorithm>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

namespace zentu::wayland {

struct ToplevelList::Handle {
    // Owns the proxy: erasing a Handle from the list also destroys its protocol object.
    Owned<zwlr_foreign_toplevel_handle_v1, zwlr_foreign_toplevel_handle_v1_destroy> handle;
    // Changes collect here until the done event makes them current.
    Toplevel pending;
    Toplevel current;
    // Set by the first done event; until then current is still empty and the window is left out of
    // the list.
    bool described = false;
    bool closed = false;
};

namespace {

using Handle = ToplevelList::Handle;

Handle& handleOf(void* data) {
    return *static_cast<Handle*>(data);
}

const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
    .title = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                const char* title) { handleOf(data).pending.title = title ? title : ""; },
    .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                 const char* appId) { handleOf(data).pending.appId = appId ? appId : ""; },
    .output_enter = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                       wl_output* output) { handleOf(data).pending.outputs.push_back(output); },
    .output_leave = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                       wl_output* output) { std::erase(handleOf(data).pending.outputs, output); },
    .state =
        [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
            Toplevel& pending = handleOf(data).pending;
            // The event carries the full set of states, not a change, so both flags start from
            // false; a state that is absent has ended.
            pending.minimized = false;
            pending.activated = false;
            // The array's size is in bytes: 8 bytes hold two 32-bit states.
            const std::size_t count = states->size / sizeof(std::uint32_t);
            const auto* values = static_cast<const std::uint32_t*>(states->data);
            for (std::size_t i = 0; i < count; ++i) {
                pending.minimized |= values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
                pending.activated |= values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
            }
        },
    .done =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            // Copied, not moved: pending must keep its values, since later events name only what
            // changed and outputs are reported as single enters and leaves.
            handleOf(data).current = handleOf(data).pending;
            handleOf(data).described = true;
        },
    .closed = [](void* data, zwlr_foreign_toplevel_handle_v1*) { handleOf(data).closed = true; },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                zwlr_foreign_toplevel_handle_v1* proxy) {
    auto& announced = *static_cast<ToplevelList::Announced*>(data);
    auto handle = std::make_unique<Handle>();
    handle->handle.reset(proxy);
    // The id goes into pending and reaches current with the first done event; the first window
    // gets 1, the next 2.
    handle->pending.id = announced.nextId++;
    // The listener keeps this raw pointer. It stays valid when the vector grows, because the
    // Handle lives on the heap and only its unique_ptr moves.
    zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, handle.get());
    announced.handles.push_back(std::move(handle));
}

const zwlr_foreign_toplevel_manager_v1_listener managerListener = {
    .toplevel = onToplevel,
    .finished = [](void*, zwlr_foreign_toplevel_manager_v1*) {},
};

} // namespace

Result<std::unique_ptr<ToplevelList>> ToplevelList::create(const Connection& connection) {
    std::unique_ptr<ToplevelList> list(new ToplevelList);
    list->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection.bind(zwlr_foreign_toplevel_manager_v1_interface, foreignToplevelManagerVersion));
    if (!list->manager_) {
        return waylandError("the compositor offers no zwlr_foreign_toplevel_manager_v1");
    }
    // Added before the first round trip, so that no announcement is dispatched without a listener.
    // The address of announced_ holds after the return, as the list itself stays on the heap.
    zwlr_foreign_toplevel_manager_v1_add_listener(list->manager_, &managerListener,
                                                  &list->announced_);
    // The first round trip brings the toplevel announcements, the second their descriptions.
    for (int trip = 0; trip < 2; ++trip) {
        if (Status synced = connection.roundtrip(); !synced) {
            return synced.error();
        }
    }
    return list;
}

ToplevelList::~ToplevelList() {
    // The handles' proxies go before the manager that announced them.
    announced_.handles.clear();
    if (manager_) {
        // The manager has no destructor request before "stop" is answered; dropping the proxy
        // leaves the compositor to notice when the connection closes.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    }
}

std::vector<Toplevel> ToplevelList::windows() {
    // Closed windows are dropped here and not in the closed event, whose handler is still running
    // on the Handle it would destroy.
    std::erase_if(announced_.handles,
                  [](const std::unique_ptr<Handle>& handle) { return handle->closed; });
    std::vector<Toplevel> open;
    for (const std::unique_ptr<Handle>& handle : announced_.handles) {
        if (handle->described) {
            open.push_back(handle->current);
        }
    }
    return open;
}

} // namespace zentu::wayland
