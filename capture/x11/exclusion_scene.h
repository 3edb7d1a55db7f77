#pragma once

// What a repaint of left-out windows needs to know of one screen: its top-level windows as the
// server stacks them, which of them are left out, whether a compositing manager runs, and the
// wallpaper. Read with a few round trips; it stays true until windows are mapped, unmapped,
// moved, resized or restacked, or the wallpaper changes.

#include "capture/common/rect.h"
#include "capture/x11/connection.h"
#include "capture/x11/exclusion_plan.h"

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// A viewable InputOutput child of the root.
struct TopLevelWindow {
    xcb_window_t window = XCB_NONE;
    Rect bounds; // border included, root coordinates
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
    std::int64_t border = 0; // its width, inside bounds
};

// The wallpaper pixmap that desktop tools publish in _XROOTPMAP_ID; none when there is none.
struct RootBackground {
    xcb_pixmap_t pixmap = XCB_NONE;
    Rect bounds;
    std::uint8_t depth = 0;
};

struct ExclusionScene {
    std::vector<TopLevelWindow> windows; // back to front
    std::vector<StackedWindow> stack;    // the same windows, as the repaint plan sees them
    // A compositing manager owns the _NET_WM_CM_Sn selection: it blends ARGB windows over what
    // lies beneath them and may draw shadows around windows.
    bool composited = false;
    RootBackground background;
};

// Reads the scene of `screen`, where `excludedClients` (client windows or frames) are left out.
ExclusionScene readExclusionScene(const Connection& connection, int screen,
                                  const std::vector<xcb_window_t>& excludedClients);

// How far around a left-out window the repaint reaches: the shadow band under a compositing
// manager, nothing without one.
std::int64_t shadowBandOf(const ExclusionScene& scene);

} // namespace zentu::x11
