#pragma once

// Which granted stream shows which display: the portal names streams by position and size in the
// layout, the same logical coordinates the Wayland outputs report.

#include "capture/common/rect.h"
#include "capture/common/wheel_steps.h"
#include "capture/wayland/portal/portal_results.h"

#include <cstdint>
#include <vector>

namespace zentu::portal {

// The stream whose position and size are the display's `area` in the layout (logical pixels); when
// none matches but exactly one stream was granted without a position (older portals send none),
// that one; when the streams carry no position but there is one per display of `layout` (every
// display, in the compositor's order: KDE's portal shares every output so, naming only sizes),
// the one at the display's place, if its size is the display's; else null.
const GrantedStream* streamForMonitor(const std::vector<GrantedStream>& streams, const Rect& area,
                                      const std::vector<Rect>& layout = {});

} // namespace zentu::portal
