#pragma once

// The user's session bus, opened the one way every backend that talks D-Bus opens it.

#include "capture/result.h"
#include "capture/wayland/dbus/bus_owners.h"

#include <string_view>

namespace zentu::dbus {

// A new connection to the user's session bus, or why none: libsystemd missing (the error then
// reads "<neededBy> needs libsystemd.so.0, ...") or the bus unreachable.
Result<BusPtr> openSessionBus(std::string_view neededBy);

} // namespace zentu::dbus
