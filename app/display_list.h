#pragma once

#include "capture/diagnostics.h"
#include "capture/platform.h"

#include <string>
#include <vector>

namespace zentu {

// The displays as one line of compact JSON: an array of objects with "id", "name", "x", "y", "w",
// "h" (root pixels, on Wayland the layout's), "primary", "scale" (the display's own pixels per
// layout pixel), "uiScale" (the scale the desktop draws its interface at), "pw" and "ph" (its size
// in its own pixels) and "screen" (the X screen whose root
// the coordinates are in; 0 on Wayland).
std::string displayListJson(const std::vector<Display>& displays);

// Display-list mode: prints the line, or one diagnostic line when no display can be reached.
// Returns the exit status.
int printDisplayList(ScreenSource& source, int outputFd, DiagnosticSink& log);

} // namespace zentu
