#pragma once

// Which granted stream shows which display: the portal names streams by position and size in the
// layout, the same logical coordinates the Wayland outputs report.

#include "capture/wayland/portal/vardict.h"

#include <cstdint>
#include <vector>

namespace zentu::portal {

// A display's place in the layout, in logical pixels.
struct MonitorArea {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The stream whose position and size are the area's; when none matches but exactly one stream
// was granted without a position (older portals send none), that one; else null.
const GrantedStream* streamForMonitor(const std::vector<GrantedStream>& streams,
                                      const MonitorArea& area);

// The wheel steps for a scroll amount: a negative amount scrolls towards later content (positive
// steps, the wheel turned down), one step per 120 units rounded, at least one for any amount but
// 0, at most 100, so a huge amount cannot flood the compositor.
std::int32_t wheelStepsFor(std::int32_t amount);

} // namespace zentu::portal
