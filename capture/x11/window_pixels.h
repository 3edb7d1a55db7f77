#pragma once

// One client window's own pixels, covered and off-screen parts included, from the Composite
// pixmap of its top-level window (its frame under a reparenting window manager).

#include "capture/image.h"
#include "capture/result.h"
#include "capture/x11/client_windows.h"
#include "capture/x11/connection.h"
#include "capture/x11/shm_grabber.h"
#include "capture/x11/window_redirect.h"

#include <string>

namespace zentu::x11 {

// The client window with X id `id` (decimal, as the window list gives it) at its own size, with
// its frame when `withFrame`. A window nobody redirects (no compositing manager, no redirect of
// this process's own) is redirected for this capture alone, waited for until it has painted what
// was hidden, and unredirected before this returns.
Result<ImageRef> grabWindowPixels(const Connection& connection, ShmGrabber& grabber,
                                  const std::string& id, bool withFrame);

// The client window `id` names (decimal X id), shown on its screen; or why there is none.
Result<ClientWindow> findShownClient(const Connection& connection, const std::string& id);

// The client's rectangle inside its top-level's pixmap, whose origin is the top-level's outer
// corner (`frameBorder`: the top-level's border width).
Result<Rect> clientArea(xcb_connection_t* c, const ClientWindow& client, std::int64_t frameBorder);

// Keeps the client's top-level redirected for as long as the result lives, so its pixmap holds
// its whole content: at once when it is redirected already (a compositing manager, this
// process's own redirect), else once the client has painted what was hidden.
Result<std::unique_ptr<WindowRedirect>>
holdRedirected(const Connection& connection, const ClientWindow& client, std::int64_t frameBorder);

} // namespace zentu::x11
