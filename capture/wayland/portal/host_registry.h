#pragma once

// The desktop portal's registry of host applications (xdg-desktop-portal 1.19 and later): a
// program that is not sandboxed tells the portal which application it acts for, so the
// portal's dialogs and its permission store name that application. The portal takes it only
// before any other portal call on the same bus connection.

#include "capture/result.h"

#include <string>

namespace zentu::portal {

class PortalBus;

inline constexpr const char* hostRegistryInterface = "org.freedesktop.host.portal.Registry";

// Registers the connection as `appId` (e.g. "com.zentu.app"). Fails with the portal's reason:
// a portal without the registry, an app id it finds invalid, a connection that already spoke
// to it.
Status registerHostApp(PortalBus& bus, const std::string& appId);

} // namespace zentu::portal
