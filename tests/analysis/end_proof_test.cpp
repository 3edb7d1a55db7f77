/*
 * Checks when the evidence is enough to call the content finished: confirmingTurnNeeded and
 * endVerdict get the same evidence and are compared with one table row. The only row that gives
 * endOfContent has a true first value and two looks that stayed; an unclear look leads to
 * appTooSlow just as a moved one does.
 */
#include "analysis/end_proof.h"

#include <gtest/gtest.h>

namespace zentu::analysis {
namespace {

struct EndCase {
    const char* name;
    EndEvidence evidence;
    bool confirmingTurnNeeded;
    StopReason verdict;
};

class EndVerdict : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndVerdict, IsTheEndOnlyWhenNothingMovedInTime) {
    const EndCase& c = GetParam();
    EXPECT_EQ(confirmingTurnNeeded(c.evidence), c.confirmingTurnNeeded);
    EXPECT_EQ(endVerdict(c.evidence), c.verdict);
}

constexpr auto stayed = LateLook::stayed;
constexpr auto moved = LateLook::moved;
constexpr auto unclear = LateLook::unclear;

// The confirming turn is expected where the first value is true and the first look stayed,
// whatever the second look says. The row names become test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EndVerdict,
    ::testing::Values(
        EndCase{"nothingMovedInTime", {true, stayed, stayed}, true, StopReason::endOfContent},
        EndCase{"movedDuringTheLongerWait", {true, moved, stayed}, false, StopReason::appTooSlow},
        EndCase{"changedUnverifiedDuringTheWait",
                {true, unclear, stayed},
                false,
                StopReason::appTooSlow},
        EndCase{"confirmingTurnMoved", {true, stayed, moved}, true, StopReason::appTooSlow},
        EndCase{"confirmingTurnUnclear", {true, stayed, unclear}, true, StopReason::appTooSlow},
        EndCase{
            "tooSlowThoughNothingMoved", {false, stayed, stayed}, false, StopReason::appTooSlow},
        EndCase{"tooSlowAndMoved", {false, moved, moved}, false, StopReason::appTooSlow}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::analysis
