#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zentu::test {

// Waits until some client owns `name` on the session bus this process points at; false when
// time ran out.
bool waitForBusName(const std::string& name, std::chrono::milliseconds timeout);

// The version of the portal's RemoteDesktop interface (0 when it cannot be read): from 2 on the
// helper asks for the screen and the pointer in one remembered grant.
std::uint32_t remoteDesktopPortalVersion();
// The version of the portal's host registry; 0 where the portal has none (before 1.19).
std::uint32_t hostRegistryPortalVersion();

// The token file that a grant of the screen alone leaves: a ScreenCast grant's where the portal
// keeps the screen and the pointer apart, a RemoteDesktop grant's where it combines them.
const char* screenOnlyGrantTokenName();

} // namespace zentu::test
