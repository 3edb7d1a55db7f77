/*
 * Feeds fixed lists of band translations to consensusOffset and checks both the returned offset
 * and the exact log text, so a case also pins down the reason for a -1. No images are involved,
 * which lets the table include values such as NaN and infinity.
 */
#include "analysis/band_consensus.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Infinity minus itself is NaN, so an infinite translation is not within tolerance even of itself.
constexpr double infinity = std::numeric_limits<double>::infinity();

struct ConsensusCase {
    const char* name;
    // One entry per band that returned a result, so the list may be shorter than five.
    std::vector<double> translations;
    int expectedOffset;
    const char* expectedLine;
};

class Consensus : public ::testing::TestWithParam<ConsensusCase> {};

TEST_P(Consensus, CombinesBandTranslations) {
    const ConsensusCase& c = GetParam();
    RecordingDiagnostics log;
    EXPECT_EQ(consensusOffset(c.translations, log), c.expectedOffset);
    EXPECT_EQ(log.text(), diagnosticLine(c.expectedLine));
}

// The expected values follow from trying candidates in list order: the first with at least four
// values within 3 of it wins, and the offset is the rounded magnitude of their mean. For {0, 1,
// 3.5, 4, 6.8}, 0 gathers only two values, but 1 gathers 0, 1, 3.5 and 4, whose mean 2.125 gives
// 2. Reversed, 6.8 gathers two and 4 gathers four, with mean 3.825 giving 4. Fewer than four
// entries are reported as too few bands, not as a failed vote.
INSTANTIATE_TEST_SUITE_P(
    Table, Consensus,
    ::testing::Values(
        ConsensusCase{"oneBandOutvoted",
                      {10.2, 10.4, 9.8, 30.0, 10.0},
                      10,
                      "Vision offset: 10px (consensus 4/5)"},
        ConsensusCase{"signDroppedHalfAwayFromZero",
                      {-12.5, -12.5, -12.5, -12.5, -12.5},
                      13,
                      "Vision offset: 13px (consensus 5/5)"},
        ConsensusCase{
            "positiveHalfRoundsUp", {2.5, 2.5, 2.5, 2.5}, 3, "Vision offset: 3px (consensus 4/4)"},
        ConsensusCase{"firstCandidateWithFourWins",
                      {0, 1, 3.5, 4, 6.8},
                      2,
                      "Vision offset: 2px (consensus 4/5)"},
        ConsensusCase{"sameValuesReversedPickAnotherCandidate",
                      {6.8, 4, 3.5, 1, 0},
                      4,
                      "Vision offset: 4px (consensus 4/5)"},
        ConsensusCase{"toleranceOfThreeIsInclusive",
                      {0, 3, 3, 3, -3},
                      1,
                      "Vision offset: 1px (consensus 5/5)"},
        ConsensusCase{
            "threeOfFourAgreeFails", {5, 5, 5, 20}, -1, "Vision: consensus failed (3/4 agree)"},
        ConsensusCase{
            "threeBandsAreTooFew", {1, 1, 1}, -1, "Vision: only 3/5 bands returned results"},
        ConsensusCase{"noBands", {}, -1, "Vision: only 0/5 bands returned results"},
        ConsensusCase{"notANumberCountsButNeverAgrees",
                      {notANumber, 1, 1, 1, 1},
                      1,
                      "Vision offset: 1px (consensus 4/5)"},
        ConsensusCase{"twoNotANumbersLeaveThree",
                      {1, notANumber, 1, notANumber, 1},
                      -1,
                      "Vision: consensus failed (3/5 agree)"},
        ConsensusCase{
            "infinityNeverAgrees", {infinity, 7, 7, 7, 7}, 7, "Vision offset: 7px (consensus 4/5)"},
        ConsensusCase{
            "identicalFramesGiveZero", {0, 0, 0, 0, 0}, 0, "Vision offset: 0px (consensus 5/5)"},
        ConsensusCase{"magnitudeBeyondSixteenBitsSaturates",
                      {-40000, -40000, -40000, -40000},
                      32767,
                      "Vision offset: 32767px (consensus 4/4)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::analysis
