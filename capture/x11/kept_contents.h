#pragma once

// Which windows' contents the server keeps for one connection's captures. A left-out window is
// repainted from the pixmaps of the windows beneath it, and the server keeps such a pixmap only
// for a redirected window. A long-lived caller asks early for every top-level window (keepAll),
// since a redirect holds only what is drawn after it; a one-off capture redirects only the
// windows its repaint paints from (keep), because the server allocates and fills a pixmap for
// every window it redirects. The redirects end when the connection closes.
//
//   KeptContents kept;
//   kept.keep(connection, painter.sourceWindows(shown));

#include "capture/x11/connection.h"

#include <unordered_set>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// The redirects this connection asked for, so none is asked twice.
class KeptContents {
  public:
    // Redirects every top-level window of every screen, present and future; one round trip the
    // first time, nothing after.
    void keepAll(const Connection& connection);

    // Redirects those of `windows` (top-level windows) not redirected yet. The requests are sent
    // without waiting: they take effect before any later request of this connection.
    void keep(const Connection& connection, const std::vector<xcb_window_t>& windows);

    // Those of `windows` that keep() would redirect now: none once keepAll() ran.
    std::vector<xcb_window_t> unkept(const std::vector<xcb_window_t>& windows) const;

    // True once keepAll() ran.
    bool keepsAll() const { return all_; }

  private:
    bool all_ = false;
    std::unordered_set<xcb_window_t> windows_;
};

} // namespace zentu::x11
