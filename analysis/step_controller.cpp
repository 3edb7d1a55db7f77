#include "analysis/step_controller.h"

#include <algorithm>
#include <cmath>

namespace zentu::analysis {
namespace {

// More clicks than this in one turn are never asked for, whatever the page.
constexpr int maxClicksPerStep = 100;

} // namespace

std::string describe(StopReason reason) {
    switch (reason) {
    case StopReason::endOfContent:
        return "the content stopped moving";
    case StopReason::stepLimit:
        return "the step limit was reached";
    case StopReason::heightLimit:
        return "the height limit was reached";
    case StopReason::seamUnverified:
        return "a seam could not be verified";
    case StopReason::stoppedByHost:
        return "the host stopped it";
    case StopReason::windowCovered:
        return "other windows cover the window where the wheel would turn";
    case StopReason::appTooSlow:
        return "the application answered too slowly to tell the end";
    }
    return "";
}

std::string_view reasonKey(StopReason reason) {
    switch (reason) {
    case StopReason::endOfContent:
        return "endOfContent";
    case StopReason::stepLimit:
        return "stepLimit";
    case StopReason::heightLimit:
        return "heightLimit";
    case StopReason::seamUnverified:
        return "seamUnverified";
    case StopReason::stoppedByHost:
        return "stoppedByHost";
    case StopReason::windowCovered:
        return "windowCovered";
    case StopReason::appTooSlow:
        return "appTooSlow";
    }
    return "";
}

StepController::StepController(int contentHeight, int maxSteps)
    : contentHeight_(std::max(contentHeight, 1)), maxSteps_(std::max(maxSteps, 0)),
      clickCeiling_(maxClicksPerStep) {
    if (maxSteps_ == 0) {
        stop_ = StopReason::stepLimit;
    }
}

int StepController::wantedClicks() const {
    if (phase_ == Phase::singleClick || !pixelsPerClick_ || *pixelsPerClick_ <= 0.0) {
        return 1;
    }
    const double budget =
        std::min(maxShiftFraction * contentHeight_,
                 shiftCeiling_ ? static_cast<double>(*shiftCeiling_) : double(contentHeight_));
    const int clicks = static_cast<int>(std::floor(budget / *pixelsPerClick_));
    return std::clamp(clicks, 1, clickCeiling_);
}

std::optional<ScrollStep> StepController::next() const {
    if (stop_) {
        return std::nullopt;
    }
    if (phase_ == Phase::returning) {
        return ScrollStep{returnClicks_, false, 0, clicksMerge_};
    }
    const int clicks = wantedClicks();
    const int expected =
        pixelsPerClick_ ? static_cast<int>(std::lround(clicks * *pixelsPerClick_)) : 0;
    return ScrollStep{clicks, true, expected, clicksMerge_};
}

StepDecision StepController::record(const StepOutcome& outcome) {
    StepDecision decision;
    const std::optional<ScrollStep> step = next();
    if (!step) {
        decision.stop = stop_;
        return decision;
    }
    ++steps_;
    decision.stitch =
        phase_ == Phase::returning ? recordReturn(outcome) : recordForward(outcome, step->clicks);
    if (!stop_ && steps_ >= maxSteps_) {
        stop_ = StopReason::stepLimit;
    }
    decision.stop = stop_;
    return decision;
}

bool StepController::endsAt(const StepOutcome& outcome) const {
    return !stop_ && phase_ != Phase::returning && outcome.verified && outcome.shift <= 0 &&
           (pixelsPerClick_ || firstTurnRetried_);
}

bool StepController::recordForward(const StepOutcome& outcome, int clicks) {
    if (!outcome.verified) {
        unverifiedChangeAhead_ = true;
        if (returnsLeft_ == 0) {
            stop_ = StopReason::seamUnverified;
            return false;
        }
        // Back to the last stitched frame; from there one click at a time, and never again
        // as many clicks as failed (a single click that failed says nothing of the size).
        --returnsLeft_;
        phase_ = Phase::returning;
        returnClicks_ = clicks;
        if (clicks > 1) {
            clickCeiling_ = std::max(1, clicks / 2);
        }
        return false;
    }
    if (outcome.shift <= 0) {
        // A first wheel event can be lost while the application or the desktop is still
        // setting up the pointer: nothing moving on the very first turn is tried once more
        // before it counts as the end of the content.
        if (!pixelsPerClick_ && !firstTurnRetried_) {
            firstTurnRetried_ = true;
            return false;
        }
        // Content was seen beyond this place (a page that springs back to where it was, a
        // wheel the application let pass): what is stitched is not the whole of it.
        stop_ = unverifiedChangeAhead_ ? StopReason::seamUnverified : StopReason::endOfContent;
        return false;
    }
    unverifiedChangeAhead_ = false;
    returnsLeft_ = maxReturnsInARow;
    if (!pixelsPerClick_) {
        pixelsPerClick_ = static_cast<double>(outcome.shift) / clicks;
    } else if (!clicksMerge_) {
        const bool merged = clicks >= mergedBurstClicks &&
                            outcome.shift <= mergedBurstMaxClicksMoved * *pixelsPerClick_;
        mergedTurnsInARow_ = merged ? mergedTurnsInARow_ + 1 : 0;
        clicksMerge_ = mergedTurnsInARow_ >= mergedTurnsToPace;
    }
    phase_ = Phase::forward;
    return true;
}

bool StepController::recordReturn(const StepOutcome& outcome) {
    // Measured against the last stitched frame: back where it was (shift 0), or short of it
    // by a verified amount, which is new content to stitch.
    if (!outcome.verified) {
        stop_ = StopReason::seamUnverified;
        return false;
    }
    phase_ = Phase::singleClick;
    return outcome.shift > 0;
}

} // namespace zentu::analysis
