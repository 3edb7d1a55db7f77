#pragma once

// Joins the two Wayland sources of the window list: the foreign-toplevel protocol (which windows
// exist, their names, titles and states) and, on sway, its IPC tree (where they are and in which
// order). Pure, so the joining is tested without a compositor.

#include "capture/common/rect.h"
#include "capture/wayland/placed_window.h"
#include "capture/wayland/wlroots/sway_tree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu::wayland {

// A window as the foreign-toplevel protocol describes it.
struct ListedToplevel {
    // Lasts as long as the window (its protocol handle), never reused while the list lives.
    std::uint32_t id = 0;
    std::string appId;
    std::string title;
    bool minimized = false;
    // The layout bounds of the first output the window is on; none when it is on no output.
    std::optional<Rect> outputBounds;
};

// The toplevels back to front, each with its id. With sway's windows each toplevel takes the
// geometry, order and visibility of the first sway window (front to back) of the same app_id and
// title not taken yet; the rest (and every toplevel without sway), whose stacking nobody tells,
// lie behind them in the protocol's order with their output's bounds, on screen when they are on
// an output. A toplevel joined with a sway window takes its container id as the host's id.
// Minimised windows are never on screen.
std::vector<PlacedWindow> placeWindows(const std::vector<ListedToplevel>& toplevels,
                                       const std::optional<std::vector<SwayWindow>>& sway);

} // namespace zentu::wayland
