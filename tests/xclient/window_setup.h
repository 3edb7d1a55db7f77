#pragma once

#include "tests/xclient/options.h"

#include <cstdint>
#include <xcb/xcb.h>

namespace zentu::testwin {

// Creates the window on the given screen with every property the options ask for (class, titles,
// type, state, size hints), so a window manager sees them all when the window is mapped. The
// window is not yet mapped. A window that wants an ARGB visual gets one of depth 32, or the
// error "the screen has no 32-bit ARGB visual" is thrown as std::runtime_error.
xcb_window_t createTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                              const Options& options);

// The depth the window is created with: 32 for an ARGB window, else the root's.
std::uint8_t windowDepth(const xcb_screen_t& screen, const Options& options);

} // namespace zentu::testwin
