#include "scrolling/settling_frames.h"

#include <algorithm>
#include <cstring>

namespace zentu {
namespace {

// Every this many rows are compared to tell a sweeping frame.
constexpr int sampledRowStep = 4;

} // namespace

bool isSweepingFrame(const ImageRef& before, const ImageRef& after) {
    if (!before || before->width() != after->width() || before->height() != after->height()) {
        return true;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(after->width()) * 4;
    int sampled = 0;
    int differing = 0;
    for (int y = 0; y < after->height(); y += sampledRowStep) {
        ++sampled;
        differing += std::memcmp(before->view().row(y), after->view().row(y), rowBytes) != 0;
    }
    return differing > SettlingFrames::sweepingRowShare * sampled;
}

void SettlingFrames::didOutputFrame(ImageRef frame) {
    if (!frame) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const bool sweeping = isSweepingFrame(latest_, frame);
        latest_ = std::move(frame);
        ++count_;
        if (sweeping) {
            lastSweep_ = count_;
        }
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
    return Snapshot{latest_, count_, stopError_, lastSweep_};
}

SettlingFrames::Snapshot SettlingFrames::waitBeyond(std::uint64_t seen,
                                                    Clock::time_point deadline) const {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_until(hold, deadline, [&] { return count_ > seen || stopError_.has_value(); });
    return Snapshot{latest_, count_, stopError_, lastSweep_};
}

SettlingFrames::Snapshot SettlingFrames::waitForSweep(std::uint64_t seen,
                                                      Clock::time_point deadline) const {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_until(hold, deadline,
                        [&] { return lastSweep_ > seen || stopError_.has_value(); });
    return Snapshot{latest_, count_, stopError_, lastSweep_};
}

Result<SettlingFrames::Settled> SettlingFrames::settle(std::uint64_t seen,
                                                       std::chrono::milliseconds firstChange,
                                                       const SettleTiming& timing,
                                                       Clock::duration* waited) const {
    const Clock::time_point start = Clock::now();
    // A long wait for the first change (an end being proven) still leaves time to come to rest.
    const Clock::time_point limit =
        start + std::max<Clock::duration>(timing.max, firstChange + timing.maxQuiet);
    const std::uint64_t before = seen;
    Snapshot state = waitForSweep(seen, start + firstChange);
    std::optional<Clock::duration> firstSweepAfter;
    if (state.lastSweep > seen) {
        firstSweepAfter = Clock::now() - start;
    }
    // An application that draws its scroll animation slowly (a busy machine, a browser that has
    // just started) leaves longer gaps between frames: the quiet spell grows to twice the longest
    // gap seen, so a pause between two animation frames is not taken for the end.
    Clock::duration quiet = timing.quiet;
    Clock::time_point lastFrame = Clock::now();
    // Only sweeping frames keep the wait going: an animation in a corner never rests.
    bool moving = !state.stopError && state.lastSweep > seen;
    while (moving) {
        seen = state.lastSweep;
        state = waitForSweep(seen, std::min(Clock::now() + quiet, limit));
        const Clock::time_point now = Clock::now();
        moving = !state.stopError && state.lastSweep > seen;
        if (now >= limit) {
            break;
        }
        if (moving) {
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
    return Settled{state.image, state.count, state.count > before, firstSweepAfter};
}

} // namespace zentu
