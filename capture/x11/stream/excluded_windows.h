#pragma once

// The windows a stream leaves out: the viewable client windows of the excluded applications on
// the stream's screen. An application is matched by its bundle identifier (_GTK_APPLICATION_ID,
// else the WM_CLASS instance), so windows it opens after the stream started are left out too.

#include "capture/common/rect.h"
#include "capture/platform.h"
#include "capture/x11/client_windows.h"

#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// One window to leave out, with its outer rectangle in root coordinates.
struct ExcludedWindow {
    xcb_window_t client = XCB_NONE;
    Rect bounds;
    bool operator==(const ExcludedWindow&) const = default;
};

// The viewable windows among `windows` whose application's bundle identifier is one of the
// excluded applications', in the order given.
std::vector<ExcludedWindow> selectExcludedWindows(const std::vector<ClientWindow>& windows,
                                                  const std::vector<Application>& excluded);

// True when any of the windows, or the band around it where a compositing manager may draw its
// shadow, overlaps `area`.
bool anyOverlaps(const std::vector<ExcludedWindow>& windows, const Rect& area);

// The client XIDs of the windows.
std::vector<xcb_window_t> clientsOf(const std::vector<ExcludedWindow>& windows);

} // namespace zentu::x11
