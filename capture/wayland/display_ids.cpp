/*
 * Hashes an output's identity into a display id and picks one primary display from a list.
 */
#include "capture/wayland/display_ids.h"

namespace zentu::wayland {

std::uint32_t displayIdFor(const OutputIdentity& identity) {
    std::uint32_t hash = 2166136261u;
    const auto mix = [&hash](std::string_view field) {
        for (const char c : field) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        // Ending each field keeps "ab", "c" apart from "a", "bc".
        hash = (hash ^ 0u) * 16777619u;
    };
    mix(identity.connector);
    mix(identity.make);
    mix(identity.model);
    return hash == 0 ? 1 : hash;
}

void markPrimary(std::vector<Display>& displays) {
    for (Display& display : displays) {
        display.primary = false;
    }
    for (Display& display : displays) {
        // Of two mirrored displays both at (0, 0), the first listed wins.
        if (display.x == 0 && display.y == 0) {
            display.primary = true;
            return;
        }
    }
    if (!displays.empty()) {
        displays.front().primary = true;
    }
}

} // namespace zentu::wayland
