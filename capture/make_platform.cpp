#include "capture/make_platform.h"

#include "capture/x11/x11_platform.h"

namespace zentu {

std::unique_ptr<Platform> makePlatform() {
    // A platform that cannot serve this session says so by returning null, and the next one is
    // asked; X11 answers every call with a value even without a display, so it comes last.
    return x11::makeX11Platform();
}

} // namespace zentu
