/*
 * Opens the Wayland socket, keeps a list of the announced globals and turns libwayland failures
 * into Status values. The registry callbacks fill and prune the list whenever events are
 * dispatched, so the list changes only inside the round trip and dispatch calls. The waiting
 * methods hand their failures to alive(), which words the reason.
 */
#include "capture/wayland/connection.h"

#include "capture/runtime/runtime_library.h"
#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace zentu::wayland {

Result<std::unique_ptr<Connection>> Connection::open() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        return waylandError("WAYLAND_DISPLAY is not set", ErrorKind::displayGone);
    }
    if (Status loaded = runtime::requireLibrary(runtime::RuntimeLibrary::waylandClient, "Wayland");
        !loaded) {
        return loaded.error();
    }
    // With a null name libwayland reads WAYLAND_DISPLAY itself; the copy in `name` serves the
    // check above and the error text.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return waylandError(std::string("cannot connect to the Wayland compositor ") + name + ": " +
                                std::strerror(errno),
                            ErrorKind::displayGone);
    }
    // The constructor only queues the registry request. The round trip below delivers the globals,
    // and if it fails the owner disconnects on return.
    std::unique_ptr<Connection> connection(new Connection(display));
    if (Status listed = connection->roundtrip(); !listed) {
        return listed.error();
    }
    return connection;
}

Connection::Connection(wl_display* display) : display_(display) {
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    // The callbacks get `this` as their data, so the object must stay at one address while the
    // registry lives.
    wl_registry_add_listener(registry_, &listener, this);
}

Connection::~Connection() {
    if (registry_) {
        wl_registry_destroy(registry_);
    }
    wl_display_disconnect(display_);
}

void Connection::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
    static_cast<Connection*>(data)->globals_.push_back(Global{name, interface, version});
}

void Connection::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    std::vector<Global>& globals = static_cast<Connection*>(data)->globals_;
    // Matches the registry name, not the interface, since several globals (two monitors, say) can
    // share one interface.
    std::erase_if(globals, [name](const Global& global) { return global.name == name; });
}

// Searches from the back because onGlobal appends: with wl_output announced as 5 and then 9, it
// returns 9. The pointer goes into globals_, so a later dispatch can invalidate it.
const Global* Connection::find(std::string_view interface) const {
    const auto found = std::find_if(globals_.rbegin(), globals_.rend(), [&](const Global& global) {
        return global.interface == interface;
    });
    return found == globals_.rend() ? nullptr : &*found;
}

void* Connection::bind(const wl_interface& interface, std::uint32_t maxVersion,
                       std::uint32_t* boundVersion) const {
    const Global* global = find(interface.name);
    if (!global) {
        return nullptr;
    }
    // Left untouched when the interface is not offered, so callers should initialise it.
    if (boundVersion) {
        *boundVersion = std::min(global->version, maxVersion);
    }
    return bindName(*global, interface, maxVersion);
}

void* Connection::bindName(const Global& global, const wl_interface& interface,
                           std::uint32_t maxVersion) const {
    // Offered 4 with a maximum of 3 binds 3; offered 2 binds 2. Asking for more than was announced
    // is a protocol error.
    return wl_registry_bind(registry_, global.name, &interface,
                            std::min(global.version, maxVersion));
}

Status Connection::roundtrip() const {
    if (wl_display_roundtrip(display_) < 0) {
        return alive();
    }
    return Done{};
}

Status Connection::dispatchOnce() const {
    if (wl_display_dispatch(display_) < 0) {
        return alive();
    }
    return Done{};
}

Status Connection::dispatchOrWake(int wakeFd, int timeoutMilliseconds) const {
    // libwayland's threaded read protocol: announce the read, poll, then read or cancel.
    while (wl_display_prepare_read(display_) != 0) {
        // Preparing a read fails while events are still queued, so they are dispatched first.
        if (wl_display_dispatch_pending(display_) < 0) {
            return alive();
        }
    }
    wl_display_flush(display_);
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMilliseconds);
    // An error or hang-up also goes to the read, which then reports the broken connection.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(display_) < 0) {
            return alive();
        }
    } else {
        // A prepared read must end in a read or a cancel, so a timeout or a wake cancels it.
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) {
        return alive();
    }
    return Done{};
}

Status Connection::alive() const {
    const int error = wl_display_get_error(display_);
    if (error == 0) {
        return Done{};
    }
    // Only EPROTO carries the interface, object and code of a protocol error; other values are
    // plain errno codes.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t objectId = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &objectId);
        return waylandError("the compositor closed the connection: protocol error " +
                                std::to_string(code) + " on " +
                                (interface ? interface->name : "an unknown object") + "@" +
                                std::to_string(objectId),
                            ErrorKind::displayGone);
    }
    return waylandError(std::string("the Wayland connection failed: ") + std::strerror(error),
                        ErrorKind::displayGone);
}

} // namespace zentu::wayland
