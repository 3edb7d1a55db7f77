#pragma once

// The still screenshot of one display, some windows left out, at an output size.

#include "capture/image.h"
#include "capture/platform.h"
#include "capture/result.h"
#include "capture/row_sink.h"
#include "capture/x11/connection.h"
#include "capture/x11/kept_contents.h"
#include "capture/x11/shm_grabber.h"

#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Grabs the display's rectangle of its screen's root (clipped to the root), repaints the parts
// where the excluded windows (client XIDs) are topmost with what lies beneath them, and scales the
// result to width x height when that differs. Without excluded windows it is exactly one grab.
// The cursor is never in it: the server does not draw it into the root's pixels. Unless `kept`
// keeps every window already, the windows the repaint paints from are redirected through it.
Result<ImageRef> takeScreenshot(const Connection& connection, ShmGrabber& grabber,
                                KeptContents& kept, const Display& display,
                                const std::vector<xcb_window_t>& excludedClients,
                                std::int64_t width, std::int64_t height);

// The same screenshot handed to `sink` band by band as it is grabbed; a scaled one whole, once
// scaled.
Status takeScreenshotInBands(const Connection& connection, ShmGrabber& grabber, KeptContents& kept,
                             const Display& display,
                             const std::vector<xcb_window_t>& excludedClients, std::int64_t width,
                             std::int64_t height, RowSink& sink);

} // namespace zentu::x11
