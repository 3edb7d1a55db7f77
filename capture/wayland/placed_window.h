#pragma once

// A window of a backend's window list, with where it lies on the layout.

#include "capture/common/rect.h"

#include <cstdint>
#include <string>

namespace zentu::wayland {

// A window of the list, placed.
struct PlacedWindow {
    std::uint32_t id = 0;
    std::string appId;
    std::string title;
    // In layout pixels.
    Rect bounds;
    bool onScreen = false;
};

} // namespace zentu::wayland
