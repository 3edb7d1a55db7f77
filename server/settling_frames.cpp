#include "server/settling_frames.h"

#include <algorithm>

namespace zentu {

void SettlingFrames::didOutputSample(const StreamSample& sample) {
    if (sample.type != SampleType::screen || !sample.pixelBuffer) {
        return;
    }
    ImageRef image = converter_.toImage(*sample.pixelBuffer);
    if (!image) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        latest_ = std::move(image);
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
    // The condition is tested before sleeping, so a newer frame or a stop that is already there
    // returns at once. After a timeout the snapshot shows the old count.
    changed_.wait_until(hold, deadline, [&] { return count_ > seen || stopError_.has_value(); });
    return Snapshot{latest_, count_, stopError_};
}

Result<ImageRef> SettlingFrames::settle(std::uint64_t seen, const SettleTiming& timing,
                                        Clock::duration* waited) const {
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + timing.max;
    Snapshot state = waitBeyond(seen, start + timing.firstChange);
    while (!state.stopError && state.count > seen) {
        // Something changed: wait for a quiet spell after the newest frame, within the limit.
        seen = state.count;
        const Clock::time_point quietEnd = std::min(Clock::now() + timing.quiet, limit);
        state = waitBeyond(seen, quietEnd);
        if (Clock::now() >= limit) {
            break;
        }
    }
    if (waited != nullptr) {
        *waited += Clock::now() - start;
    }
    if (state.stopError) {
        return *state.stopError;
    }
    if (!state.image) {
        return Error{Error::ownDomain, 3, std::string("the stream delivered no frame")};
    }
    return state.image;
}

} // namespace zentu
