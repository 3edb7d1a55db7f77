#pragma once

#include "tests/xclient/options.h"

#include <xcb/xcb.h>

namespace zentu::testwin {

// Creates the window on the given screen with every property the options ask for (class, titles,
// type, state, size hints), so a window manager sees them all when the window is mapped. The
// window is not yet mapped.
xcb_window_t createTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                              const Options& options);

} // namespace zentu::testwin
