/*
 * Asks the session bus whether a name has an owner, and the portal which version of an interface
 * it has. The name is polled over one connection until a deadline. A version is read afresh over a
 * new connection at each call, and the choice of token name rests on that reading.
 */
#include "tests/gnome/bus_names.h"

#include "capture/wayland/dbus/bus_owners.h"
#include "capture/wayland/portal/host_registry.h"
#include "capture/wayland/portal/portal_capture.h"

#include <thread>

namespace zentu::test {

// NameHasOwner is answered by the bus daemon itself and does not start the service. The deadline
// is tested before each question, so a zero timeout gives false without asking.
bool waitForBusName(const std::string& name, std::chrono::milliseconds timeout) {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        return false;
    }
    const dbus::BusPtr bus(raw);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        dbus::BusError error;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", error.get(), &reply, "s",
                               name.c_str()) >= 0) {
            const dbus::MessagePtr owned(reply);
            int owned_ = 0;
            if (sd_bus_message_read(reply, "b", &owned_) >= 0 && owned_ != 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

namespace {

// A failed connection and a failed read both give 0, so callers need only compare numbers.
std::uint32_t portalInterfaceVersion(const char* interface) {
    Result<std::unique_ptr<portal::PortalBus>> bus = portal::PortalBus::connectToSessionBus();
    if (!bus) {
        return 0;
    }
    Result<std::uint32_t> version = (*bus)->interfaceVersion(interface);
    return version ? version.value() : 0;
}

} // namespace

std::uint32_t remoteDesktopPortalVersion() {
    return portalInterfaceVersion(portal::remoteDesktopInterface);
}

std::uint32_t hostRegistryPortalVersion() {
    return portalInterfaceVersion(portal::hostRegistryInterface);
}

// Version 1 and an unreadable version (0) both give the ScreenCast name.
const char* screenOnlyGrantTokenName() {
    return remoteDesktopPortalVersion() >= 2 ? portal::screenOnlyTokenName
                                             : portal::screenCastTokenName;
}

} // namespace zentu::test
