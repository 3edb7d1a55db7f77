#include "capture/wayland/portal/monitor_streams.h"

#include <algorithm>
#include <cstdlib>

namespace zentu::portal {

const GrantedStream* streamForMonitor(const std::vector<GrantedStream>& streams, const Rect& area) {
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

} // namespace zentu::portal
