#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentu::analysis {

// Why a scrolling capture ended.
enum class StopReason {
    endOfContent,
    stepLimit,
    heightLimit,
    seamUnverified,
    stoppedByHost,
    // Other windows cover every place of the window where the wheel could turn.
    windowCovered,
    // The application answered a turn later than the capture waited, or slower than it can
    // wait for: a turn that moved nothing does not tell the end of the content apart.
    appTooSlow,
};

// The text a closing line gives for a reason.
std::string describe(StopReason reason);

// The word that names a reason to a host: "endOfContent", "stepLimit", "heightLimit",
// "seamUnverified", "stoppedByHost", "windowCovered", "appTooSlow".
std::string_view reasonKey(StopReason reason);

// One wheel turn to make: how many clicks, which way, and the shift it should bring when the
// pixels per click are known (0 when not yet).
struct ScrollStep {
    int clicks = 1;
    bool towardsLaterContent = true;
    int expectedShift = 0;
    // The application takes a burst of clicks as one: the clicks go one at a time, paced.
    bool pacedClicks = false;
};

// What a wheel turn brought, measured against the last frame that was stitched.
struct StepOutcome {
    bool verified = false;
    int shift = 0;
};

// What to do with the frame a wheel turn brought.
struct StepDecision {
    // Stitch it (verified, moved) and measure the next turn against it.
    bool stitch = false;
    std::optional<StopReason> stop;
};

// Decides the wheel turns of a scrolling capture. The first turn is one click and teaches the
// pixels per click; later turns take as many clicks as keep the shift at most about 70% of the
// content height, so every seam keeps an overlap to verify. When a seam cannot be verified, the
// wheel turns back by the same clicks to the last stitched frame (where the capture checks that
// frame was no passing overlay), then goes on one click at a time, with at most half the clicks per
// turn from then on. After maxReturnsInARow turns back without a stitched turn between them, or
// when the way back cannot be verified, the capture stops. It stops too when a turn moves
// nothing (the first turn that moves nothing is tried once more: a first wheel event may be
// lost), or after maxSteps turns.
class StepController {
  public:
    StepController(int contentHeight, int maxSteps);

    // The next turn, or none when the capture is over (stopReason() says why).
    std::optional<ScrollStep> next() const;

    // Records what the turn from next() brought.
    StepDecision record(const StepOutcome& outcome);

    // Whether recording the outcome would end the capture at the end of the content: a turn
    // forward that moved nothing, once the first turn had its retry.
    bool endsAt(const StepOutcome& outcome) const;

    int stepsTaken() const { return steps_; }
    std::optional<double> pixelsPerClick() const { return pixelsPerClick_; }
    std::optional<StopReason> stopReason() const { return stop_; }

    // The content height the clicks per turn are planned for, once the frozen strips are known.
    void setContentHeight(int rows) { contentHeight_ = rows > 0 ? rows : 1; }

    // The most a turn should move, in rows, while something floats over the content: the rows
    // a floating part hid must come into view again (none: only the fraction of the height).
    void setShiftCeiling(std::optional<int> rows) { shiftCeiling_ = rows; }

    // Ends the capture from outside (the height limit was reached, the host asked).
    void stop(StopReason reason) { stop_ = reason; }

    // The most content a turn should move, as a fraction of the content height.
    static constexpr double maxShiftFraction = 0.7;
    // Clicks a turn must have, and the most it may move in clicks' worth, to show that the
    // application merged them, and how many such turns in a row make the capture pace its clicks.
    static constexpr int mergedBurstClicks = 3;
    static constexpr double mergedBurstMaxClicksMoved = 1.5;
    static constexpr int mergedTurnsToPace = 2;
    // Turns back allowed in a row before an unverified seam ends the capture.
    static constexpr int maxReturnsInARow = 2;

  private:
    enum class Phase { forward, returning, singleClick };

    // What a turn forward (or a single click) and a turn back to the last stitched frame
    // teach; true when the turn's frame is stitched.
    bool recordForward(const StepOutcome& outcome, int clicks);
    bool recordReturn(const StepOutcome& outcome);

    int wantedClicks() const;

    int contentHeight_;
    int maxSteps_;
    int steps_ = 0;
    Phase phase_ = Phase::forward;
    int clickCeiling_;
    int returnClicks_ = 0;
    int returnsLeft_ = maxReturnsInARow;
    bool firstTurnRetried_ = false;
    // Turns of several clicks in a row that moved about as far as one click: the application
    // merges the clicks of a burst (GTK's scrollbar animates each click from where the last one
    // began). Two such turns in a row (one is the last turn at the end of the content) set
    // clicksMerge_ for the rest of the capture.
    int mergedTurnsInARow_ = 0;
    bool clicksMerge_ = false;
    // A turn from the last stitched frame changed the region in a way no seam verified: the
    // content goes on beyond it, so a turn that then moves nothing is no end of the content.
    bool unverifiedChangeAhead_ = false;
    std::optional<double> pixelsPerClick_;
    std::optional<int> shiftCeiling_;
    std::optional<StopReason> stop_;
};

} // namespace zentu::analysis
