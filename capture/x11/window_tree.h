#pragma once

// Walks of the X window tree, each level of many windows in one round trip.

#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// The root's children, bottom to top (the server's stacking order); empty if the query fails.
std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window);

// For each window, the child of the root that contains it (itself when it is one): with a
// reparenting window manager, the frame around a client. XCB_NONE for a window that is gone or
// lies on another screen.
std::vector<xcb_window_t> topLevelAncestors(xcb_connection_t* connection, xcb_window_t root,
                                            const std::vector<xcb_window_t>& windows);

} // namespace zentu::x11
