#pragma once

#include "capture/platform.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace zentu {

// How long a scrolled application is given to come to rest. A wheel turn that changes nothing
// on screen within firstChange moved nothing; once frames come, the application is at rest when
// none has come for quiet (a few frame intervals: a smooth scroll animates with one frame every
// 1/60 s), or for twice the longest gap between its frames so far, up to maxQuiet; and never is
// more than max waited in all.
// When a settled frame moved less than the turn should have (or not at all), the application
// may only have paused (a busy machine, a slow first paint): it gets recheck more to show a change.
// The very first turn waits up to firstTurnChange: an application that has just started may take
// that long to handle its first wheel event (Chromium, measured: up to half a second after start
// on an idle machine, more on a busy one).
// A frame whose seam could not be verified is looked at again after up to overlay more for the
// region to change (a link's address bubble or a tooltip fading out); after the pointer moved,
// the region gets pointerMoved to show what that changed.
struct SettleTiming {
    std::chrono::milliseconds firstTurnChange{2000};
    std::chrono::milliseconds firstChange{400};
    std::chrono::milliseconds quiet{80};
    std::chrono::milliseconds maxQuiet{500};
    std::chrono::milliseconds max{2500};
    std::chrono::milliseconds recheck{250};
    std::chrono::milliseconds overlay{1000};
    std::chrono::milliseconds pointerMoved{200};
};

// The frames of the capture's own live stream, with a notice to waiters for every new one.
// The stream only delivers a frame when something in its rectangle was drawn, so "no new
// frame" means "nothing changed".
class SettlingFrames final : public StreamOutput {
  public:
    using Clock = std::chrono::steady_clock;

    void didOutputFrame(ImageRef frame) override;
    void didStopWithError(const Error& error) override;

    // The newest frame, how many have come, and the stream's error once it ended with one.
    struct Snapshot {
        ImageRef image;
        std::uint64_t count = 0;
        std::optional<Error> stopError;
    };
    Snapshot latest() const;

    // Waits until more than `seen` frames have come, the stream ended with an error, or the
    // deadline passed; gives the state then.
    Snapshot waitBeyond(std::uint64_t seen, Clock::time_point deadline) const;

    // A frame at rest and whether any frame came since the count it was asked about.
    struct Settled {
        ImageRef image;
        std::uint64_t count = 0;
        bool changed = false;
    };

    // Waits up to firstChange for a frame beyond the `seen` first ones; once one came, waits for
    // a quiet spell (no frame for `quiet`), never longer than `max` in all. Gives the newest frame
    // (the one from before when nothing came), or the stream's error. Adds the time spent to
    // *waited.
    Result<Settled> settle(std::uint64_t seen, std::chrono::milliseconds firstChange,
                           const SettleTiming& timing, Clock::duration* waited) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ImageRef latest_;
    std::uint64_t count_ = 0;
    std::optional<Error> stopError_;
};

} // namespace zentu
