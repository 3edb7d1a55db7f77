#pragma once

// Leaves windows out of a grab: their visible parts are repainted with what lies beneath them.
//
// What lies beneath a window is not on the screen, so it comes from Composite: once a window is
// redirected, the server keeps its whole content in a pixmap of its own, covered parts included.
// A redirect only holds what was drawn after it was set, so redirectTopLevelWindows() is called
// early (the first content query), not at the moment of a capture.

#include "capture/image.h"
#include "capture/result.h"
#include "capture/x11/connection.h"
#include "capture/x11/rect.h"

#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Asks the server to keep the content of every top-level window of every screen, present and
// future, in window pixmaps. Automatic redirection: the server still draws the windows on the
// screen itself, so nothing changes for the user; the cost is one pixmap per window. The redirect
// ends when the connection closes. No round trip.
void redirectTopLevelWindows(const Connection& connection);

// Repaints, in `image` (which shows the rectangle `shown` of the screen's root), every part where
// one of the `excludedClients` (client windows or frames) shows: with the windows beneath from
// their Composite pixmaps, over the root background (the _XROOTPMAP_ID pixmap, else black). Under
// a compositing manager, ARGB windows above a left-out one are blended over that, as the manager
// shows them. A window whose pixmap cannot be had leaves what lies beneath it showing; never a
// pixel of a left-out window remains.
Status paintOverExcludedWindows(const Connection& connection, int screen, Image& image,
                                const Rect& shown,
                                const std::vector<xcb_window_t>& excludedClients);

} // namespace zentu::x11
