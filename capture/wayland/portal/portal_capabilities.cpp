/*
 * Turns one PortalGrants snapshot into a report for the screen and one for the pointer, without
 * calling the portal itself. In both, the first match decides: interface absent, grant held, grant
 * remembered, and last a dialog. The pointer's report also checks the version before it looks at
 * remembered grants.
 */
#include "capture/wayland/portal/portal_capabilities.h"

namespace zentu::portal {

namespace {

// From RemoteDesktop version 2 one session carries the screen and the pointer, and persists.
bool combinesGrants(const PortalGrants& grants) {
    return grants.remoteDesktopVersion >= 2;
}

Capability askedFirst(std::string reason) {
    return Capability{true, true, false, std::move(reason)};
}

Capability restoredWithoutDialog() {
    return Capability{true, false, true, {}};
}

} // namespace

Capability screenCapability(const PortalGrants& grants) {
    // PortalCapture::grants() also gives 0 when the version cannot be read, so a failing bus ends
    // here too.
    if (grants.screenCastVersion == 0) {
        return missing("the desktop portal offers no ScreenCast interface");
    }
    // Tested before the remembered grant, since a live session whose token was saved sets both
    // flags.
    if (grants.screenHeld) {
        return works();
    }
    if (grants.screenRemembered) {
        return restoredWithoutDialog();
    }
    std::string reason = combinesGrants(grants)
                             ? "the desktop asks the user to share the screen and the pointer, "
                               "in one dialog"
                             : "the desktop asks the user to share the screen";
    reason += grants.canRemember ? "; the grant is remembered for later runs"
                                 : "; the grant cannot be remembered (no state folder)";
    return askedFirst(std::move(reason));
}

Capability pointerCapability(const PortalGrants& grants) {
    if (grants.remoteDesktopVersion == 0) {
        return missing("the desktop portal offers no RemoteDesktop interface");
    }
    // Comes before the version check, so a version 1 session already opened by a scroll counts as
    // working.
    if (grants.pointerHeld) {
        return works();
    }
    // Version 0 has returned above, so only version 1 gets here, as the text says.
    if (!combinesGrants(grants)) {
        return askedFirst("this portal's RemoteDesktop (version 1) asks at the first scroll of "
                          "each process and cannot remember the grant");
    }
    if (grants.pointerRemembered) {
        return restoredWithoutDialog();
    }
    return askedFirst(grants.canRemember
                          ? "the desktop asks the user for the pointer (with the screen, in one "
                            "dialog); the grant is remembered for later runs"
                          : "the desktop asks the user for the pointer (with the screen, in one "
                            "dialog); the grant cannot be remembered (no state folder)");
}

} // namespace zentu::portal
