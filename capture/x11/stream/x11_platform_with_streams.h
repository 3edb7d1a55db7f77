#pragma once

// The X11 platform with real live streams: every operation is the X11 platform's own, except
// createStream, which makes an X11LiveStream.

#include "capture/platform.h"

#include <memory>

namespace zentu::x11 {

// Wraps makeX11Platform() (capture/x11/x11_platform.h).
std::unique_ptr<Platform> makeX11PlatformWithStreams();

} // namespace zentu::x11
