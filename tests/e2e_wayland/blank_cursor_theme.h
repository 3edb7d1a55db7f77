#pragma once

#include <string>

namespace zentu::wayland_e2e {

// A headless compositor draws the pointer into every copy of the screen, so a stitched page
// would carry it. Writes an Xcursor theme of that name under `iconsDirectory` (a ~/.icons)
// whose cursors, under every name applications ask for, are fully transparent; false when it
// cannot be written.
bool writeBlankCursorTheme(const std::string& iconsDirectory, const std::string& name);

} // namespace zentu::wayland_e2e
