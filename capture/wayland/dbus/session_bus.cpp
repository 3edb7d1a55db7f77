/*
 * Requires libsystemd before the first sd-bus call, then opens the user's bus and passes the raw
 * pointer to a BusPtr, which drops that reference when it is destroyed.
 */
#include "capture/wayland/dbus/session_bus.h"

#include "capture/runtime/runtime_library.h"
#include "capture/wayland/dbus/bus_error.h"

namespace zentu::dbus {

Result<BusPtr> openSessionBus(std::string_view neededBy) {
    if (Status loaded = runtime::requireLibrary(runtime::RuntimeLibrary::systemd, neededBy);
        !loaded) {
        return loaded.error();
    }
    sd_bus* bus = nullptr;
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        return errnoError("cannot connect to the session bus", result);
    }
    return BusPtr(bus);
}

} // namespace zentu::dbus
