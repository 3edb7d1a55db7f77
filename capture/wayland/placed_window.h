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
    // The compositor's own id of the window, which outlives this process (sway's container id,
    // KWin's uuid), for a host to name the window by; empty when the compositor tells none.
    std::string hostId;
};

} // namespace zentu::wayland
