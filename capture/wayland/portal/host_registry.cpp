/*
 * Makes one blocking Register call on the bus connection, with the app id and an empty options
 * dictionary, and drops the reply's content: the caller learns only success or the error.
 */
#include "capture/wayland/portal/host_registry.h"

#include "capture/wayland/dbus/vardict.h"
#include "capture/wayland/portal/portal_bus.h"

#include <systemd/sd-bus.h>

namespace zentu::portal {

Status registerHostApp(PortalBus& bus, const std::string& appId) {
    Result<dbus::MessagePtr> reply =
        bus.call(portalPath, hostRegistryInterface, "Register", [&](sd_bus_message* message) {
            const int result = sd_bus_message_append(message, "s", appId.c_str());
            return result < 0 ? result : dbus::appendOptions(message, {});
        });
    if (!reply) {
        return reply.error();
    }
    return Done{};
}

} // namespace zentu::portal
