/*
 * Turns a frame interval in seconds into clock ticks and picks the next due time from the planned
 * and actual times.
 */
#include "capture/common/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace zentu {

StreamClock::duration frameInterval(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return StreamClock::duration::zero();
    }
    return std::chrono::duration_cast<StreamClock::duration>(
        std::chrono::duration<double>(std::min(seconds, 60.0)));
}

StreamClock::time_point nextFrameTime(StreamClock::time_point planned, StreamClock::time_point now,
                                      StreamClock::duration interval) {
    // With a 100 ms interval and a plan of 0, a frame taken at 10 is followed at 100, one taken at
    // 50 at 125.
    return std::max(planned + interval, now + interval * 3 / 4);
}

} // namespace zentu
