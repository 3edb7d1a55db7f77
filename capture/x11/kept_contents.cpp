#include "capture/x11/kept_contents.h"

#include "capture/x11/exclusion_painter.h"

#include <xcb/composite.h>

namespace zentu::x11 {

void KeptContents::keepAll(const Connection& connection) {
    if (all_) {
        return;
    }
    all_ = true;
    // A window redirected on its own before stays redirected twice for this client: the server
    // allows it, and both redirects end with the connection.
    windows_.clear();
    redirectTopLevelWindows(connection);
}

std::vector<xcb_window_t> KeptContents::unkept(const std::vector<xcb_window_t>& windows) const {
    std::vector<xcb_window_t> fresh;
    if (all_) {
        return fresh;
    }
    for (const xcb_window_t window : windows) {
        if (!windows_.contains(window)) {
            fresh.push_back(window);
        }
    }
    return fresh;
}

void KeptContents::keep(const Connection& connection, const std::vector<xcb_window_t>& windows) {
    if (all_ || !connection.extensions().composite) {
        return;
    }
    bool asked = false;
    for (const xcb_window_t window : windows) {
        if (windows_.insert(window).second) {
            // Automatic: the server still draws the window on the screen itself, so nothing
            // changes for the user. Checked for nothing: a window destroyed meanwhile is left out
            // of the repaint anyway, its pixmap cannot be named.
            xcb_composite_redirect_window(connection.get(), window,
                                          XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            asked = true;
        }
    }
    if (asked) {
        // Sent, not waited for: the server redirects before it handles any later request of
        // this connection, and allocating and filling the pixmaps takes it a while, which the
        // caller spends on work of its own.
        xcb_flush(connection.get());
    }
}

} // namespace zentu::x11
