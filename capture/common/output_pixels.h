#pragma once

// Where a rectangle of a display's layout (display-local, logical pixels) falls in the display's
// own pixels on a scaled output. Compositors place each edge of a window at the nearest output
// pixel (wlroots: round(edge * scale) per edge; mutter and KWin snap edges to the pixel grid the
// same way), so a rectangle the window list gave covers exactly the window's pixels when its
// edges, not its origin and size, are scaled and rounded.

#include "capture/common/rect.h"

namespace zentu {

// `local` in the output's pixels, each edge at round(edge * scale), halves away from zero (as C's
// round); at least one pixel wide and high.
Rect outputPixelsOf(const Rect& local, double scaleX, double scaleY);

// The scale a desktop draws its interface at, from the output pixels per layout pixel and the
// whole scale the compositor tells its clients (wl_output.scale): the first, unless the layout
// is in output pixels (1) while clients are told to draw larger, as in GNOME's physical layout
// mode. (At a fractional scale the whole one told is the next above it, which clients draw at.)
double interfaceScaleOf(double pixelsPerLayoutPixel, int wholeScale);

// Whether the scale maps every layout pixel to a whole number of output pixels (1, 2, 3...).
bool isWholeScale(double scale);

} // namespace zentu
