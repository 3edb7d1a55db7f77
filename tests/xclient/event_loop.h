#pragma once

#include "tests/xclient/options.h"

#include <xcb/xcb.h>

namespace zentu::testwin {

// Opens the window, prints "ready 0x<id>" once its content is on screen, then serves X events
// and stdin commands until "quit", the end of stdin or a lost connection. Returns the exit status.
int runTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen, const Options& options);

} // namespace zentu::testwin
