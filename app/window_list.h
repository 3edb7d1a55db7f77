#pragma once

#include "capture/platform.h"

#include <string>
#include <vector>

namespace zentu {

// The window list as one line of compact JSON (an array of objects with "name", "title", "x",
// "y", "w", "h"), keeping, front to back, the windows that have bounds, a layer from 0 to 5, a
// size above 100 x 100 and an owner name other than empty, "Zentu" and "Electron".
std::string windowListJson(const std::vector<WindowListEntry>& entries);

// Window-list mode: prints that line and a line feed on the descriptor.
void printWindowList(ScreenSource& source, int outputFd);

} // namespace zentu
