#pragma once

// KWin's windows as its window management protocol describes them, and their stacking order.
// Pure, so the ordering is tested without KWin.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::kwin {

// One window as KWin last described it.
struct PlasmaWindow {
    // KWin's number for the window, unique while KWin runs.
    std::uint32_t id = 0;
    std::string uuid;
    std::string appId;
    std::string title;
    // The frame, in layout pixels.
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool minimized = false;
};

// The uuids of a stacking order as KWin sends it: back to front, separated by ';'.
std::vector<std::string> splitStackingOrder(std::string_view uuids);

// The windows back to front: those the stacking order names in its order, then the rest in the
// order given (windows KWin has not placed in the order yet).
std::vector<PlasmaWindow> stackedBackToFront(std::vector<PlasmaWindow> windows,
                                             const std::vector<std::string>& stackingOrder);

} // namespace zentu::kwin
