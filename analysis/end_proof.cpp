/*
 * Judges a turn that moved nothing, accepting the end of content only when all the evidence
 * agrees.
 */
#include "analysis/end_proof.h"

namespace zentu::analysis {

bool confirmingTurnNeeded(const EndEvidence& evidence) {
    return evidence.answersInTime && evidence.afterLongerWait == LateLook::stayed;
}

StopReason endVerdict(const EndEvidence& evidence) {
    // confirmingTurn defaults to stayed, so a turn still needed must be recorded before asking for
    // the verdict.
    if (confirmingTurnNeeded(evidence) && evidence.confirmingTurn == LateLook::stayed) {
        return StopReason::endOfContent;
    }
    return StopReason::appTooSlow;
}

} // namespace zentu::analysis
