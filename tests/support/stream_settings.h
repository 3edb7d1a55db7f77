#pragma once

#include "capture/stream_source.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zentu::test {

// Settings for a stream of the rectangle (x, y, w, h) of the display, delivered at width x height.
inline StreamSettings streamSettings(const Display& display, double x, double y, double w, double h,
                                     std::int64_t width, std::int64_t height,
                                     std::vector<Application> excluded = {}) {
    StreamSettings settings;
    settings.display = display;
    settings.excludedApplications = std::move(excluded);
    settings.sourceX = x;
    settings.sourceY = y;
    settings.sourceWidth = w;
    settings.sourceHeight = h;
    settings.width = width;
    settings.height = height;
    return settings;
}

} // namespace zentu::test
