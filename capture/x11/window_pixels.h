#pragma once

// One client window's own pixels, covered and off-screen parts included, from the Composite
// pixmap of its top-level window (its frame under a reparenting window manager).

#include "capture/image.h"
#include "capture/result.h"
#include "capture/x11/connection.h"
#include "capture/x11/shm_grabber.h"

#include <string>

namespace zentu::x11 {

// The client window with X id `id` (decimal, as the window list gives it) at its own size, with
// its frame when `withFrame`. A window nobody redirects (no compositing manager, no redirect of
// this process's own) is redirected for this capture alone, waited for until it has painted what
// was hidden, and unredirected before this returns.
Result<ImageRef> grabWindowPixels(const Connection& connection, ShmGrabber& grabber,
                                  const std::string& id, bool withFrame);

} // namespace zentu::x11
