#pragma once

// Which granted stream shows which display: the portal names streams by position and size in the
// layout, the same logical coordinates the Wayland outputs report.

#include "capture/common/wheel_steps.h"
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

} // namespace zentu::portal
