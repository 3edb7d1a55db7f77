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
// A turn that moved nothing is proven the end with a longer wait, then one more click waited
// for as long: endProofFactor times the slowest answer to a turn after the first so far (the
// first may be slow for reasons of its own, see firstTurnChange), at least endProof (an
// application answering at once on a loaded machine shows its change well within it), and an
// application that would need more than endProofMax is too slow to tell the end. Before any turn
// was answered at all, both waits are endProofMax.
struct SettleTiming {
    std::chrono::milliseconds firstTurnChange{2000};
    std::chrono::milliseconds firstChange{400};
    std::chrono::milliseconds quiet{80};
    std::chrono::milliseconds maxQuiet{500};
    std::chrono::milliseconds max{2500};
    std::chrono::milliseconds recheck{250};
    std::chrono::milliseconds overlay{1000};
    std::chrono::milliseconds pointerMoved{200};
    std::chrono::milliseconds endProof{1000};
    std::chrono::milliseconds endProofMax{5000};
    int endProofFactor = 4;
};

// Whether a frame sweeps over the one before: more than SettlingFrames::sweepingRowShare of its
// sampled rows differ, or its size does (the first frame sweeps).
bool isSweepingFrame(const ImageRef& before, const ImageRef& after);

// The frames of the capture's own live stream, with a notice to waiters for every new one.
// The stream only delivers a frame when something in its rectangle was drawn, so "no new
// frame" means "nothing changed". A frame that changed more than sweepingRowShare of the rows
// from the one before is a sweeping one (a scroll moves every row that shows something); one that
// changed fewer is a local change (a spinner, a ticker, a caret), which the wait for rest leaves
// to the seam's checks instead of waiting for an animation that never stops.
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
        // The count at the newest sweeping frame.
        std::uint64_t lastSweep = 0;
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
        // How long after the wait began the first sweeping frame came, when one did.
        std::optional<Clock::duration> firstSweepAfter;
    };

    // Waits up to firstChange for a sweeping frame beyond the `seen` first ones; once one came,
    // waits for a quiet spell (no sweeping frame for `quiet`), never longer than `max` in all.
    // Gives the newest frame (the one from before when nothing came), or the stream's error. Adds
    // the time spent to *waited.
    Result<Settled> settle(std::uint64_t seen, std::chrono::milliseconds firstChange,
                           const SettleTiming& timing, Clock::duration* waited) const;

    // The share of a frame's rows (sampled) that must differ from the frame before for it to be
    // a sweeping one.
    static constexpr double sweepingRowShare = 0.125;

  private:
    // Waits until a sweeping frame beyond the `seen` first frames has come, the stream ended with
    // an error, or the deadline passed.
    Snapshot waitForSweep(std::uint64_t seen, Clock::time_point deadline) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ImageRef latest_;
    std::uint64_t count_ = 0;
    std::uint64_t lastSweep_ = 0;
    std::optional<Error> stopError_;
};

} // namespace zentu
