#pragma once

// Window geometry and stacking from sway's IPC (the JSON tree that `get_tree` answers). Pure:
// the parsing is tested on recorded trees.

#include "capture/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::wayland {

// One window of sway's tree.
struct SwayWindow {
    std::string appId; // the Wayland app_id, or the X11 class of an XWayland window
    std::string title;
    // Bounds in layout pixels, decorations included.
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    // On the workspace its output shows.
    bool visible = false;
    // sway's container id: it lasts as long as the window and names it in IPC commands; 0 when
    // the tree tells none.
    std::int32_t conId = 0;
};

// The windows of a get_tree answer, front to back: outputs in focus order, on each the shown
// workspace's floating windows (topmost first) above its tiled ones (in focus order), then the
// windows of hidden workspaces. An answer that is not such a tree gives an error.
Result<std::vector<SwayWindow>> parseSwayTree(std::string_view json);

} // namespace zentu::wayland
