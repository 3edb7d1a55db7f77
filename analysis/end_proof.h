#pragma once

#include "analysis/step_controller.h"

namespace zentu::analysis {

// What one look after a turn that moved nothing saw of the region.
enum class LateLook {
    // Nothing moved: no change, or a change in place (a caret, an animation).
    stayed,
    // The content moved by a verified shift.
    moved,
    // The region changed in a way no seam verifies.
    unclear,
};

// What proving an end found: whether the application has answered every turn in a time the
// capture can wait for in proportion, what the region showed after a longer wait, and what
// the confirming turn after it brought (not taken when the wait already told).
struct EndEvidence {
    bool answersInTime = true;
    LateLook afterLongerWait = LateLook::stayed;
    LateLook confirmingTurn = LateLook::stayed;
};

// How a capture whose turn moved nothing ends: at the end of the content only when the
// application answers in time and neither the longer wait nor the confirming turn moved
// anything; "appTooSlow" otherwise, since a turn answered later than the capture waited means
// the turn that moved nothing may have been answered after the capture looked too.
StopReason endVerdict(const EndEvidence& evidence);

// Whether the confirming turn is still worth taking: the evidence so far does not decide.
bool confirmingTurnNeeded(const EndEvidence& evidence);

} // namespace zentu::analysis
