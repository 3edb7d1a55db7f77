#pragma once

// The backend for compositors without the wlroots protocols (GNOME, and others that implement the
// desktop portal): grabs and streams through a ScreenCast portal session and its PipeWire
// streams, the wheel through a RemoteDesktop portal session, no window list.

#include "capture/diagnostics.h"
#include "capture/wayland/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace zentu::wayland {

class Outputs;

// The desktop behind the portal, where it matters to what the helper does or says.
enum class PortalDesktop {
    // GNOME, and any other desktop without a backend of this program's own.
    other,
    // KWin, for a binary it has not authorised for its own interfaces.
    kwin,
};

// True when the desktop portal can be asked, or when libsystemd is missing (the portable build
// on a desktop that lacks it): the portal cannot even be asked then, and its backend fails each
// operation with a line naming the library.
bool portalServesThisDesktop();

// A portal backend; it connects to the session bus and asks the portal on first need. With an
// `appId`, the connection is registered as that application first, where the portal has a
// host registry; why it is not is said on `log`.
std::unique_ptr<Backend> makePortalBackend(const Outputs& outputs, PortalDesktop desktop,
                                           DiagnosticSink& log,
                                           std::optional<std::string> appId = std::nullopt);

} // namespace zentu::wayland
