#include "capture/wayland/portal/monitor_streams.h"

#include <algorithm>
#include <cstdlib>

namespace zentu::portal {

const GrantedStream* streamForMonitor(const std::vector<GrantedStream>& streams,
                                      const MonitorArea& area) {
    for (const GrantedStream& stream : streams) {
        if (stream.x == area.x && stream.y == area.y && stream.width == area.width &&
            stream.height == area.height) {
            return &stream;
        }
    }
    if (streams.size() == 1 && !streams.front().x) {
        return &streams.front();
    }
    return nullptr;
}

std::int32_t wheelStepsFor(std::int32_t amount) {
    if (amount == 0) {
        return 0;
    }
    constexpr std::int64_t unitsPerStep = 120;
    constexpr std::int64_t maxSteps = 100;
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(amount));
    const std::int64_t steps =
        std::clamp<std::int64_t>((magnitude + unitsPerStep / 2) / unitsPerStep, 1, maxSteps);
    return static_cast<std::int32_t>(amount < 0 ? steps : -steps);
}

} // namespace zentu::portal
