#include "scrolling/settling_frames.h"

#include <algorithm>

namespace zentu {

void SettlingFrames::didOutputFrame(ImageRef frame) {
    if (!frame) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        latest_ = std::move(frame);
        ++count_;
    }
    changed_.notify_all();
}

void SettlingFrames::didStopWithError(const Error& error) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopError_ = error;
    }
    changed_.notify_all();
}

SettlingFrames::Snapshot SettlingFrames::latest() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return Snapshot{latest_, count_, stopError_};
}

SettlingFrames::Snapshot SettlingFrames::waitBeyond(std::uint64_t seen,
                                                    Clock::time_point deadline) const {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_until(hold, deadline, [&] { return count_ > seen || stopError_.has_value(); });
    return Snapshot{latest_, count_, stopError_};
}

Result<SettlingFrames::Settled> SettlingFrames::settle(std::uint64_t seen,
                                                       std::chrono::milliseconds firstChange,
                                                       const SettleTiming& timing,
                                                       Clock::duration* waited) const {
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + timing.max;
    const std::uint64_t before = seen;
    Snapshot state = waitBeyond(seen, start + firstChange);
    // An application that draws its scroll animation slowly (a busy machine, a browser that has
    // just started) leaves longer gaps between frames: the quiet spell grows to twice the longest
    // gap seen, so a pause between two animation frames is not taken for the end.
    Clock::duration quiet = timing.quiet;
    Clock::time_point lastFrame = Clock::now();
    while (!state.stopError && state.count > seen) {
        seen = state.count;
        state = waitBeyond(seen, std::min(Clock::now() + quiet, limit));
        const Clock::time_point now = Clock::now();
        if (now >= limit) {
            break;
        }
        if (state.count > seen) {
            quiet = std::clamp<Clock::duration>(2 * (now - lastFrame), quiet, timing.maxQuiet);
            lastFrame = now;
        }
    }
    if (waited != nullptr) {
        *waited += Clock::now() - start;
    }
    if (state.stopError) {
        return *state.stopError;
    }
    if (!state.image) {
        return Error::own("the stream delivered no frame");
    }
    return Settled{state.image, state.count, state.count > before};
}

} // namespace zentu
