#include "capture/wayland/backend_choice.h"

#include "capture/runtime/runtime_library.h"
#include "capture/wayland/capture_method.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin_backend.h"
#include "capture/wayland/portal/portal_bus.h"
#include "capture/wayland/portal_backend.h"
#include "capture/wayland/wlroots_backend.h"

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
    const bool wlroots = connection.find(screencopyGlobal) ||
                         connection.find(imageCopyCaptureGlobal) ||
                         connection.find(virtualPointerGlobal) ||
                         connection.find(foreignToplevelGlobal);
    if (wlroots) {
        return makeWlrootsBackend(connection, outputs, std::move(swaySocket), log);
    }
    if (isKWin(connection)) {
        if (kwinAuthorised(connection)) {
            return makeKWinBackend(connection, outputs, log);
        }
        log.line("KWin has not authorised this program for its screenshot, window and input "
                 "interfaces, so the desktop portal serves it, asking the user: " +
                 kwin::howToAuthorise(kwin::ownExecutable()));
    }
    // Without the wlroots globals (GNOME, KDE) the desktop portal is the sanctioned way in. Where
    // no portal can be reached either (a bare weston), the wlroots backend fails each operation
    // with a line naming the global it lacks. Without libsystemd (the portable build on a
    // desktop that lacks it) the portal cannot even be asked: its backend then fails each
    // operation with a line naming the library.
    if (!runtime::requireLibrary(runtime::RuntimeLibrary::systemd, "the portal") ||
        portal::portalReachable()) {
        return makePortalBackend(
            outputs, isKWin(connection) ? PortalDesktop::kwin : PortalDesktop::gnome, log,
            settings.appId);
    }
    return makeWlrootsBackend(connection, outputs, std::nullopt, log);
}

} // namespace zentu::wayland
