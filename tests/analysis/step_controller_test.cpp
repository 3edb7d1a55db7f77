/*
 * Drives a StepController through scripted scroll turns and checks what it plans, what it lets the
 * caller stitch and why it stops. Control alternates: next() offers a plan, the test feeds a
 * made-up outcome to record(), and that outcome shapes the following plan, so the rows of a script
 * depend on those before them. No frames are scrolled or compared here. The table covers whole
 * sequences, while the single tests after it look at pacing, a zero step limit and the predicted
 * shift.
 */
#include "analysis/step_controller.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

// The expected clicks and direction are checked before this row's outcome is fed in, so they
// follow from the earlier rows. The expected stitch is checked afterwards and depends on this
// row's outcome too.
struct Turn {
    // {false, 0} is a turn whose seam could not be verified, while {true, 0} was verified and
    // moved nothing. On a way back the shift counts from the last good frame: {true, 20} there
    // means the return ended 20 rows beyond it.
    StepOutcome outcome;
    // Starts at 1 while the rate is unknown. After {true, 50} with 1000 rows it becomes 700 / 50 =
    // 14. After a way back it drops to 1, and one good click then raises it to 7, half the usual
    // burst.
    int expectedClicks;
    // False in the rows where the controller must undo an unverified turn, by as many clicks as it
    // had just sent: 14 down, then 14 up.
    bool expectedDown;
    // False for an unverified turn and for a shift of 0. Direction does not decide it: a return
    // that falls 20 rows short still yields rows to stitch.
    bool expectedStitch;
};

struct ControllerCase {
    const char* name;
    // Sets the budget for one turn, 70% of these rows. With 100 rows that is 70, less than a
    // single click of 90, and the plan must still be one click, not zero.
    int contentHeight;
    // A limit of 100 is far above the length of these scripts. The case with 2 must end in
    // stepLimit once its second turn is recorded, with that turn still stitched.
    int maxSteps;
    // Replayed in order on one controller, because the learned rate and the failed attempts carry
    // over. Unverified, back, unverified, back, unverified ends the capture, but a stitched turn
    // in between allows going back again.
    std::vector<Turn> turns;
    // Empty means the controller must still offer a turn after the script. A turn that moves
    // nothing ends in endOfContent, or in seamUnverified if an earlier unverified turn has had no
    // stitched turn since. A first turn that moves nothing is tried once more before either
    // applies.
    std::optional<StopReason> finalStop;
};

// Holds no state of its own: the test body builds a new controller for each case, so cases do not
// depend on the order they run in.
class ControllerSequences : public ::testing::TestWithParam<ControllerCase> {};

TEST_P(ControllerSequences, PlansTurnsAndStops) {
    const ControllerCase& c = GetParam();
    StepController controller(c.contentHeight, c.maxSteps);
    for (std::size_t i = 0; i < c.turns.size(); ++i) {
        const Turn& turn = c.turns[i];
        const auto step = controller.next();
        // Ends the case when the controller stops too early, because the checks below dereference
        // the step.
        ASSERT_TRUE(step) << "turn " << i;
        EXPECT_EQ(step->clicks, turn.expectedClicks) << "turn " << i;
        EXPECT_EQ(step->towardsLaterContent, turn.expectedDown) << "turn " << i;
        // Recording moves the controller on, so it happens once per row and after the plan was
        // checked. A wrong stitch flag does not cut the sequence short.
        EXPECT_EQ(controller.record(turn.outcome).stitch, turn.expectedStitch) << "turn " << i;
    }
    // Read before next() is asked again, so the last record() alone must be enough to settle the
    // reason, stepLimit included.
    EXPECT_EQ(controller.stopReason(), c.finalStop);
    // The plan and the stop reason must agree: no further turn once there is a reason, a turn as
    // long as there is none.
    EXPECT_EQ(controller.next().has_value(), !c.finalStop.has_value());
}

// 1000 content rows and 50 px a click: 70% is 700 rows, 14 clicks.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerSequences,
    ::testing::Values(ControllerCase{"learnsThenTakesSeventyPercent",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{true, 700}, 14, true, true},
                                      {{true, 300}, 14, true, true},
                                      {{true, 0}, 14, true, false}},
                                     StopReason::endOfContent},
                      ControllerCase{"backsOffToOneClickFromTheLastGoodFrame",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 0}, 14, false, false},
                                      {{true, 50}, 1, true, true},
                                      {{true, 350}, 7, true, true}},
                                     std::nullopt},
                      ControllerCase{"returnShortOfTheLastFrameStitchesTheDifference",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 20}, 14, false, true}},
                                     std::nullopt},
                      ControllerCase{"unverifiedAfterTwoReturnsInARowStops",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 0}, 14, false, false},
                                      {{false, 0}, 1, true, false},
                                      {{true, 0}, 1, false, false},
                                      {{false, 0}, 1, true, false}},
                                     StopReason::seamUnverified},
                      ControllerCase{"aStitchedTurnAllowsReturnsAgain",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 0}, 14, false, false},
                                      {{false, 0}, 1, true, false},
                                      {{true, 0}, 1, false, false},
                                      {{true, 50}, 1, true, true},
                                      {{false, 0}, 7, true, false},
                                      {{true, 0}, 7, false, false}},
                                     std::nullopt},
                      ControllerCase{"failedReturnStops",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{false, 0}, 14, false, false}},
                                     StopReason::seamUnverified},
                      ControllerCase{"firstTurnUnverifiedGoesBackThenStops",
                                     1000,
                                     100,
                                     {{{false, 0}, 1, true, false},
                                      {{true, 0}, 1, false, false},
                                      {{false, 0}, 1, true, false},
                                      {{true, 0}, 1, false, false},
                                      {{false, 0}, 1, true, false}},
                                     StopReason::seamUnverified},
                      ControllerCase{"firstTurnThatMovesNothingIsTriedOnceMore",
                                     1000,
                                     100,
                                     {{{true, 0}, 1, true, false}, {{true, 0}, 1, true, false}},
                                     StopReason::endOfContent},
                      ControllerCase{"firstEventLostThenTheSecondMoves",
                                     1000,
                                     100,
                                     {{{true, 0}, 1, true, false},
                                      {{true, 50}, 1, true, true},
                                      {{true, 700}, 14, true, true},
                                      {{true, 0}, 14, true, false}},
                                     StopReason::endOfContent},
                      // A page that springs back to the top after its header shrank: the
                      // turns after the way back move nothing, but content was seen beyond.
                      ControllerCase{"nothingMovesAfterAnUnverifiedFirstTurnIsNoEnd",
                                     1000,
                                     100,
                                     {{{false, 0}, 1, true, false},
                                      {{true, 0}, 1, false, false},
                                      {{true, 0}, 1, true, false},
                                      {{true, 0}, 1, true, false}},
                                     StopReason::seamUnverified},
                      ControllerCase{"nothingMovesAfterAnUnverifiedTurnIsNoEnd",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 0}, 14, false, false},
                                      {{true, 0}, 1, true, false}},
                                     StopReason::seamUnverified},
                      ControllerCase{"aStitchedTurnAfterAnUnverifiedOneLetsTheEndBeTheEnd",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{false, 0}, 14, true, false},
                                      {{true, 0}, 14, false, false},
                                      {{true, 50}, 1, true, true},
                                      {{true, 0}, 7, true, false}},
                                     StopReason::endOfContent},
                      ControllerCase{"clicksOfABurstMergedTwiceInARowArePacedFromThen",
                                     1000,
                                     100,
                                     {{{true, 50}, 1, true, true},
                                      {{true, 60}, 14, true, true},
                                      {{true, 50}, 14, true, true},
                                      {{true, 700}, 14, true, true}},
                                     std::nullopt},
                      ControllerCase{"maxStepsStopsAfterStitching",
                                     1000,
                                     2,
                                     {{{true, 50}, 1, true, true}, {{true, 700}, 14, true, true}},
                                     StopReason::stepLimit},
                      ControllerCase{"clicksLargerThanTheBudgetStayOne",
                                     100,
                                     100,
                                     {{{true, 90}, 1, true, true}, {{true, 90}, 1, true, true}},
                                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A last turn that moves what is left of the content looks like merged clicks once; two such
// turns in a row make the capture send its clicks one at a time.
TEST(StepController, PacesClicksOnlyAfterTwoMergedTurnsInARow) {
    StepController controller(1000, 100);
    // Each flag is what the plan after that outcome must say. The first click teaches 50 px, so a
    // burst of 14 should move 700. The 60 is one merged burst, and the 700 after it breaks the
    // run. Then 55 and 50 follow each other and switch pacing on, and the final 700 must not
    // switch it off.
    const std::vector<std::pair<StepOutcome, bool>> turns = {
        {{true, 50}, false}, {{true, 60}, false}, {{true, 700}, false},
        {{true, 55}, false}, {{true, 50}, true},  {{true, 700}, true}};
    for (const auto& [outcome, pacedAfter] : turns) {
        ASSERT_TRUE(controller.next());
        controller.record(outcome);
        // Asking again without a record() in between must not use up a turn: each round here calls
        // next() three times. This call also guards the dereference below.
        ASSERT_TRUE(controller.next());
        EXPECT_EQ(controller.next()->pacedClicks, pacedAfter) << outcome.shift;
    }
}

// With a limit of 0 even the first next() is empty, so a caller must be ready to get no plan at
// all.
TEST(StepController, ZeroMaxStepsTakesNoTurn) {
    StepController controller(500, 0);
    EXPECT_FALSE(controller.next());
    EXPECT_EQ(controller.stopReason(), StopReason::stepLimit);
}

TEST(StepController, ExpectedShiftFollowsTheLearnedRate) {
    StepController controller(1000, 100);
    // No rate is known before the first outcome, so the prediction is 0 although a click is
    // planned.
    EXPECT_EQ(controller.next()->expectedShift, 0);
    controller.record({true, 53});
    // The budget is 700 and 700 / 53 is about 13.2, rounded down: 14 clicks would move 742 rows
    // and exceed it.
    EXPECT_EQ(controller.next()->clicks, 13);
    // The prediction belongs to the rounded plan, 13 * 53 = 689, not to the budget of 700.
    EXPECT_EQ(controller.next()->expectedShift, 689);
}

} // namespace
} // namespace zentu::analysis
