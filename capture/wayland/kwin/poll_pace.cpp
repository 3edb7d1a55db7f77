/*
 * Works out a wait that grows while the screen stays still.
 */
#include "capture/wayland/kwin/poll_pace.h"

#include <algorithm>

namespace zentu::kwin {

std::chrono::milliseconds nextPollWait(std::chrono::milliseconds fastest,
                                       std::chrono::milliseconds lastWait, bool changed) {
    if (changed) {
        return fastest;
    }
    // From 100 ms the waits run 150, 225, 337, 505, 757, then 1000.
    const std::chrono::milliseconds slower = lastWait + lastWait / 2;
    return std::clamp(slower, fastest, std::max(fastest, screenshotIdleInterval));
}

} // namespace zentu::kwin
