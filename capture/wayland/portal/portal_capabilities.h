#pragma once

// What the desktop portal lets the helper do, from what it offers and what was granted before:
// read without opening a session, so no dialog shows.

#include "capture/capability_report.h"

#include <cstdint>

namespace zentu::portal {

// The portal's interfaces and the grants of this process and of earlier runs.
struct PortalGrants {
    // The "version" property of ScreenCast and RemoteDesktop; 0 where the portal lacks one.
    std::uint32_t screenCastVersion = 0;
    std::uint32_t remoteDesktopVersion = 0;
    // Restore tokens can be kept (a usable home or XDG_STATE_HOME).
    bool canRemember = false;
    // A live session of this process carries the screen, the pointer.
    bool screenHeld = false;
    bool pointerHeld = false;
    // A saved token restores a grant of the screen, the pointer, with no dialog.
    bool screenRemembered = false;
    bool pointerRemembered = false;
};

// Screenshots and streams: a ScreenCast session, or a RemoteDesktop one carrying the screen.
Capability screenCapability(const PortalGrants& grants);

// The wheel: a RemoteDesktop session with the pointer.
Capability pointerCapability(const PortalGrants& grants);

} // namespace zentu::portal
