#pragma once

// The X11 implementation of the platform interface.

#include "capture/platform.h"

#include <memory>

namespace zentu::x11 {

// A platform on the X display named by DISPLAY. Cheap: the connection opens on first use. When
// the display cannot be opened, or the connection breaks later, every call answers with a value
// (0, an error, an empty list, "not trusted", no scroll) and never ends the process.
std::unique_ptr<Platform> makeX11Platform();

} // namespace zentu::x11
