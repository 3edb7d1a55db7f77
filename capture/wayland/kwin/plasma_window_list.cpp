/*
 * Keeps a running picture of KWin's open windows from the events of its window management
 * protocol. Manager events only queue new windows and replace the stacking order; followAnnounced
 * then turns each queued window into a Handle, whose own listener fills in the description.
 * windows() drives all this with round trips on the shared connection, drops closed windows and
 * returns the described ones in order. The connection is held by reference, so it must outlive the
 * list.
 */
#include "capture/wayland/kwin/plasma_window_list.h"

#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"

#include <algorithm>
#include <kde-plasma-window-management-client-protocol.h>
#include <wayland-client.h>

namespace zentu::kwin {

namespace {

// Windows announced with their uuid, and handles asked for by uuid, came with version 13.
constexpr std::uint32_t uuidVersion = 13;

// libwayland aborts when an event arrives for a null listener entry, so events of no interest
// still need a function. The template arguments must match the event's own arguments after the
// data pointer.
template <class... Args> void ignore(void*, Args...) {}

} // namespace

// libwayland holds this object's address as the listener's data. It therefore lives behind a
// unique_ptr, so that growth of the handles_ vector or an erase from it does not move it.
struct PlasmaWindowList::Handle {
    wayland::Owned<org_kde_plasma_window, org_kde_plasma_window_destroy> proxy;
    PlasmaWindow window;
    // initial_state has come: the description is whole.
    bool described = false;
    // Only a mark: windows() erases the handle after its round trips, so the event handler does
    // not destroy the object it is working on.
    bool unmapped = false;

    static Handle& of(void* data) { return *static_cast<Handle*>(data); }

    static constexpr org_kde_plasma_window_listener listener = {
        .title_changed = [](void* data, org_kde_plasma_window*,
                            const char* title) { of(data).window.title = title ? title : ""; },
        .app_id_changed = [](void* data, org_kde_plasma_window*,
                             const char* appId) { of(data).window.appId = appId ? appId : ""; },
        .state_changed =
            [](void* data, org_kde_plasma_window*, std::uint32_t flags) {
                // Each event carries the full set of flags, so assigning the tested bit also
                // clears `minimized` when the window is restored.
                of(data).window.minimized =
                    (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED) != 0;
            },
        .virtual_desktop_changed = ignore<org_kde_plasma_window*, std::int32_t>,
        .themed_icon_name_changed = ignore<org_kde_plasma_window*, const char*>,
        .unmapped = [](void* data, org_kde_plasma_window*) { of(data).unmapped = true; },
        .initial_state = [](void* data, org_kde_plasma_window*) { of(data).described = true; },
        .parent_window = ignore<org_kde_plasma_window*, org_kde_plasma_window*>,
        .geometry =
            [](void* data, org_kde_plasma_window*, std::int32_t x, std::int32_t y,
               std::uint32_t width, std::uint32_t height) {
                PlasmaWindow& window = of(data).window;
                window.x = x;
                window.y = y;
                // The sizes arrive unsigned. Without the clamp a width of 3000000000 would turn
                // into -1294967296; with it, it becomes 2147483647.
                window.width = static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX));
                window.height =
                    static_cast<std::int32_t>(std::min<std::uint32_t>(height, INT32_MAX));
            },
        .icon_changed = ignore<org_kde_plasma_window*>,
        .pid_changed = ignore<org_kde_plasma_window*, std::uint32_t>,
        .virtual_desktop_entered = ignore<org_kde_plasma_window*, const char*>,
        .virtual_desktop_left = ignore<org_kde_plasma_window*, const char*>,
        .application_menu = ignore<org_kde_plasma_window*, const char*, const char*>,
        .activity_entered = ignore<org_kde_plasma_window*, const char*>,
        .activity_left = ignore<org_kde_plasma_window*, const char*>,
        .resource_name_changed = ignore<org_kde_plasma_window*, const char*>,
    };
};

Result<std::unique_ptr<PlasmaWindowList>>
PlasmaWindowList::create(const wayland::Connection& connection) {
    const wayland::Global* global = connection.find(windowManagementGlobal);
    if (!global) {
        return wayland::waylandError(std::string("cannot list windows: KWin does not offer ") +
                                     windowManagementGlobal + " to this program");
    }
    // Both the announcement with a uuid and the request by uuid need this version, so an older
    // KWin is turned away before binding: version 12 gives an error that names 12 and 13.
    if (global->version < uuidVersion) {
        return wayland::waylandError(std::string("cannot list windows: KWin's ") +
                                     windowManagementGlobal + " is version " +
                                     std::to_string(global->version) + ", this program needs " +
                                     std::to_string(uuidVersion));
    }
    std::unique_ptr<PlasmaWindowList> list(new PlasmaWindowList(connection));
    list->manager_.reset(static_cast<org_kde_plasma_window_management*>(
        connection.bindName(*global, org_kde_plasma_window_management_interface,
                            wayland::plasmaWindowManagementVersion)));
    // Windows are tracked by uuid alone, so the events that carry only numbers are ignored in
    // favour of their uuid forms. The table is static because libwayland keeps its address.
    static const org_kde_plasma_window_management_listener listener = {
        .show_desktop_changed = ignore<org_kde_plasma_window_management*, std::uint32_t>,
        .window = ignore<org_kde_plasma_window_management*, std::uint32_t>,
        .stacking_order_changed = ignore<org_kde_plasma_window_management*, wl_array*>,
        .stacking_order_uuid_changed = onStackingOrder,
        .window_with_uuid = onWindowWithUuid,
    };
    org_kde_plasma_window_management_add_listener(list->manager_.get(), &listener, list.get());
    // The returned list is dropped; the call is made for its round trips, which fill the handles
    // and bring out a connection error before the caller gets the object.
    if (Result<std::vector<PlasmaWindow>> described = list->windows(); !described) {
        return described.error();
    }
    return list;
}

PlasmaWindowList::PlasmaWindowList(const wayland::Connection& connection)
    : connection_(connection) {}

void PlasmaWindowList::ManagerRelease::operator()(org_kde_plasma_window_management* manager) const {
    org_kde_plasma_window_management_destroy(manager);
}

// The handles are declared after the manager, so they go first.
PlasmaWindowList::~PlasmaWindowList() = default;

void PlasmaWindowList::onWindowWithUuid(void* data, org_kde_plasma_window_management*,
                                        std::uint32_t id, const char* uuid) {
    // The uuid is copied, as the event's string does not outlast the callback. No handle is
    // requested here; that waits for followAnnounced, outside event delivery.
    static_cast<PlasmaWindowList*>(data)->announced_.emplace_back(id, uuid ? uuid : "");
}

void PlasmaWindowList::onStackingOrder(void* data, org_kde_plasma_window_management*,
                                       const char* uuids) {
    // Each event replaces the whole order, and a null string counts as an empty one.
    static_cast<PlasmaWindowList*>(data)->stackingOrder_ = splitStackingOrder(uuids ? uuids : "");
}

void PlasmaWindowList::followAnnounced() {
    // These requests bring nothing back by themselves: the handles stay undescribed until the
    // connection is next dispatched. The listener has to be attached before that, or the
    // description events would be lost.
    for (auto& [id, uuid] : announced_) {
        auto handle = std::make_unique<Handle>();
        handle->window.id = id;
        handle->window.uuid = uuid;
        handle->proxy.reset(
            org_kde_plasma_window_management_get_window_by_uuid(manager_.get(), uuid.c_str()));
        org_kde_plasma_window_add_listener(handle->proxy.get(), &Handle::listener, handle.get());
        handles_.push_back(std::move(handle));
    }
    // Without this the next pass would request a second handle for the same window and list it
    // twice.
    announced_.clear();
}

Result<std::vector<PlasmaWindow>> PlasmaWindowList::windows() {
    // The first round trip brings windows announced since the last call; the second their
    // descriptions.
    for (int pass = 0; pass < 2; ++pass) {
        // With nothing new, one round trip is enough and the loop ends early. With a new window,
        // the first pass requests its handle and the second collects the description, since the
        // server handles the requests ahead of the round trip's end marker first.
        if (Status synced = connection_.roundtrip(); !synced) {
            return synced.error();
        }
        if (announced_.empty()) {
            break;
        }
        followAnnounced();
    }
    std::erase_if(handles_, [](const std::unique_ptr<Handle>& handle) { return handle->unmapped; });
    std::vector<PlasmaWindow> open;
    for (const std::unique_ptr<Handle>& handle : handles_) {
        // A window first announced during the second pass has a handle by now but no description.
        // It is left out this time and stays in handles_, so a later call can return it.
        if (handle->described) {
            open.push_back(handle->window);
        }
    }
    return stackedBackToFront(std::move(open), stackingOrder_);
}

} // namespace zentu::kwin
