#include "capture/make_platform.h"

#include "capture/wayland/wayland_platform.h"
#include "capture/x11/x11_platform.h"

namespace zentu {

std::unique_ptr<Platform> makePlatform(DiagnosticSink& log, const PlatformSettings& settings) {
    // Wayland when WAYLAND_DISPLAY names a compositor that answers; X11 answers every call with
    // a value even without a display, so it comes last.
    if (std::unique_ptr<wayland::Connection> compositor = wayland::connectToNamedCompositor(log)) {
        return wayland::makeWaylandPlatform(std::move(compositor), log, settings);
    }
    return x11::makeX11Platform();
}

} // namespace zentu
