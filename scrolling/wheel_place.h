#pragma once

// Where the wheel can turn so that the captured window gets it: the window stack decides.

#include "capture/common/rect.h"
#include "capture/content.h"
#include "scrolling/scroll_points.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zentu {

// Places the wheel may turn at in the region, best first: wheelPoint, then the same column a
// quarter, three quarters, an eighth and seven eighths of the way down, then those heights as far
// inside the left edge, then the middle column.
std::vector<RootPoint> wheelPointCandidates(const Rect& region);

// The window a scrolling capture scrolls: the frontmost on-screen window of an application layer
// whose bounds hold the whole region, else the one in front at the wheel point; none when there
// is neither.
std::optional<std::uint32_t> scrolledWindow(const ShareableContent& content, int screen,
                                            const Rect& region);

// The first wheel point of the region at which the window is the one in front (no other window
// covers it there); none when another window covers every one of them.
std::optional<RootPoint> uncoveredWheelPoint(const ShareableContent& content, int screen,
                                             std::uint32_t window, const Rect& region);

} // namespace zentu
