#include "capture/wayland/backend_choice.h"

#include "capture/wayland/connection.h"
#include "capture/wayland/kwin/kwin_backend.h"
#include "capture/wayland/portal/portal_backend.h"
#include "capture/wayland/wlroots/wlroots_backend.h"

#include <cstdlib>

namespace zentu::wayland {

std::unique_ptr<Backend> chooseBackend(const Connection& connection, const Outputs& outputs,
                                       DiagnosticSink& log, const PlatformSettings& settings) {
    // sway tells its clients where its IPC socket is; other wlroots compositors set nothing.
    std::optional<std::string> swaySocket;
    if (const char* socket = std::getenv("SWAYSOCK"); socket && *socket) {
        swaySocket = socket;
    }
    // A compositor that copies outputs only through ext-image-copy-capture is served the same way.
    const bool wlroots =
        connection.find(screencopyGlobal) || connection.find(imageCopyCaptureGlobal) ||
        connection.find(virtualPointerGlobal) || connection.find(foreignToplevelGlobal);
    if (wlroots) {
        return makeWlrootsBackend(connection, outputs, std::move(swaySocket), log);
    }
    if (isKWin(connection)) {
        if (kwinAuthorised(connection)) {
            return makeKWinBackend(connection, outputs, log);
        }
        log.line(kwinUnauthorisedLine());
    }
    // Without the wlroots globals (GNOME, KDE) the desktop portal is the sanctioned way in. Where
    // no portal can be reached either (a bare weston), the wlroots backend fails each operation
    // with a line naming the global it lacks.
    if (portalServesThisDesktop()) {
        return makePortalBackend(outputs,
                                 isKWin(connection) ? PortalDesktop::kwin : PortalDesktop::other,
                                 log, settings.appId);
    }
    return makeWlrootsBackend(connection, outputs, std::nullopt, log);
}

} // namespace zentu::wayland
