/*
 * Matches a display to a granted stream in three steps, from the surest evidence to the weakest,
 * and returns a pointer into the caller's vector.
 */
#include "capture/wayland/portal/monitor_streams.h"

#include <algorithm>
#include <cstdlib>

namespace zentu::portal {

const GrantedStream* streamForMonitor(const std::vector<GrantedStream>& streams, const Rect& area,
                                      const std::vector<Rect>& layout) {
    for (const GrantedStream& stream : streams) {
        // A stream without a position equals no number, so it cannot match here.
        if (stream.x == area.x && stream.y == area.y && stream.width == area.width &&
            stream.height == area.height) {
            return &stream;
        }
    }
    if (streams.size() == 1 && !streams.front().x) {
        return &streams.front();
    }
    const bool nonePlaced = std::none_of(streams.begin(), streams.end(),
                                         [](const GrantedStream& stream) { return stream.x; });
    const auto place = std::find(layout.begin(), layout.end(), area);
    if (nonePlaced && streams.size() == layout.size() && place != layout.end()) {
        const GrantedStream& stream = streams[static_cast<std::size_t>(place - layout.begin())];
        // With displays 1920 and 1280 wide, the second takes streams[1], but a differing size
        // means the orders disagree, and no stream is better than the wrong one.
        if (stream.width == area.width && stream.height == area.height) {
            return &stream;
        }
    }
    return nullptr;
}

} // namespace zentu::portal
