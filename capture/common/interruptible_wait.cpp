#include "capture/common/interruptible_wait.h"

#include <algorithm>
#include <poll.h>

namespace zentu {

int pollMillisecondsUntil(StreamClock::time_point deadline) {
    if (deadline == StreamClock::time_point::max()) {
        return 60'000;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - StreamClock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

WaitEnd waitInterruptibly(const std::stop_token& stop, StreamClock::time_point deadline,
                          const WaitRound& round) {
    while (!stop.stop_requested()) {
        if (StreamClock::now() >= deadline) {
            return WaitEnd::deadline;
        }
        if (!round(pollMillisecondsUntil(deadline))) {
            return stop.stop_requested() ? WaitEnd::stopped : WaitEnd::cutShort;
        }
    }
    return WaitEnd::stopped;
}

WaitRound pollRound(const WakeSignal& wake, const WakeSignal* notice) {
    return [&wake, notice](int timeoutMilliseconds) {
        pollfd watched[2] = {{wake.fd(), POLLIN, 0}, {notice ? notice->fd() : -1, POLLIN, 0}};
        const int ready = ::poll(watched, 2, timeoutMilliseconds);
        if (notice && notice->consume()) {
            return false;
        }
        // A signal (EINTR) is no reason to stop waiting; a readable wake signal is.
        return ready <= 0 || (watched[0].revents & POLLIN) == 0;
    };
}

} // namespace zentu
