#pragma once

// The top-level client windows of the X screens: what the window manager manages (or, without
// one, what applications mapped), with the properties the capture reports.

#include "capture/common/rect.h"
#include "capture/platform.h"
#include "capture/x11/connection.h"

#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// One client window and the frame the window manager put around it.
struct ClientWindow {
    xcb_window_t client = XCB_NONE;
    // The child of the root holding the client (the client itself without a reparenting window
    // manager): what the server stacks and draws.
    xcb_window_t frame = XCB_NONE;
    int screen = 0;
    bool viewable = false;
    bool overrideRedirect = false;
    // The frame's outer rectangle, border included, in root coordinates.
    Rect bounds;
    std::optional<Application> application;
    // _NET_WM_NAME, else WM_NAME, else empty.
    std::string title;
    int layer = 0;
    bool desktop = false;
    bool onCurrentDesktop = true;
};

// The client windows of one screen, back to front. From the window manager's
// _NET_CLIENT_LIST_STACKING when a live EWMH window manager keeps it, with the override-redirect
// children of the root that have WM_CLASS (menus, tooltips) merged in at their stacking place;
// otherwise from the root's children: a child with WM_STATE is a client, a child without it is a
// frame whose client is the nearest descendant with WM_STATE, and a child with neither but with
// WM_CLASS (an override-redirect menu, an application mapped without a window manager) stands for
// itself.
std::vector<ClientWindow> listClientWindows(const Connection& connection, int screen);

// The client windows of every screen, screen by screen, each screen back to front.
std::vector<ClientWindow> listAllClientWindows(const Connection& connection);

} // namespace zentu::x11
