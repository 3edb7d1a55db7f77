// The one wait of the capture threads: the timeout of each round, and which end each wait takes.

#include "capture/common/interruptible_wait.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

using namespace std::chrono_literals;

// A deadline already past gives 0 and not the negative remainder, which poll() would take as a
// wait without end.
TEST(PollMillisecondsUntil, RoundsUpAndStaysWithinAMinute) {
    EXPECT_EQ(pollMillisecondsUntil(StreamClock::now() - 5s), 0);
    // A part of a millisecond left is a whole one, so a wait never ends early.
    const int soon = pollMillisecondsUntil(StreamClock::now() + 1500us);
    // The clock moves on between this test's now() and the function's own reading: 1.5 ms left
    // rounds up to 2, while 0.9 ms left rounds up to 1, so both are right.
    EXPECT_GE(soon, 1);
    EXPECT_LE(soon, 2);
    EXPECT_EQ(pollMillisecondsUntil(StreamClock::now() + 10min), 60'000);
    // The farthest deadline there is must be capped before its remainder becomes an int, which
    // could not hold that many milliseconds.
    EXPECT_EQ(pollMillisecondsUntil(StreamClock::time_point::max()), 60'000);
}

TEST(WaitInterruptibly, EndsAtTheDeadlineGoingRoundAsOftenAsItTakes) {
    const std::stop_source stop;
    int rounds = 0;
    // The round ignores its timeout and returns at once, so the wait calls it again and again
    // until 30 ms have passed; true means go on. How many rounds fit depends on the machine, so
    // only the lower bound is checked.
    const WaitEnd end = waitInterruptibly(stop.get_token(), StreamClock::now() + 30ms, [&](int) {
        ++rounds;
        return true;
    });
    EXPECT_EQ(end, WaitEnd::deadline);
    EXPECT_GE(rounds, 1);
}

TEST(WaitInterruptibly, ARoundThatSaysStopCutsItShort) {
    const std::stop_source stop;
    // With no deadline within reach and no stop requested, the false of the first round is all
    // that can end this wait.
    EXPECT_EQ(waitInterruptibly(stop.get_token(), StreamClock::time_point::max(),
                                [](int) { return false; }),
              WaitEnd::cutShort);
}

TEST(WaitInterruptibly, AStopEndsItWithoutARound) {
    std::stop_source stop;
    stop.request_stop();
    int rounds = 0;
    EXPECT_EQ(waitInterruptibly(stop.get_token(), StreamClock::time_point::max(),
                                [&](int) {
                                    ++rounds;
                                    return true;
                                }),
              WaitEnd::stopped);
    // The token is looked at before the first round, so a stop that came earlier costs no poll.
    EXPECT_EQ(rounds, 0);
}

TEST(PollRound, ANoticeCutsTheWaitShortAndIsConsumed) {
    Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
    Result<std::unique_ptr<WakeSignal>> notice = WakeSignal::create();
    ASSERT_TRUE(wake && notice);
    (*notice)->notify();
    const std::stop_source stop;
    EXPECT_EQ(waitInterruptibly(stop.get_token(), StreamClock::time_point::max(),
                                pollRound(**wake, notice->get())),
              WaitEnd::cutShort);
    // The round has already taken the notice. Were it left pending, the next wait on the same
    // signal would be cut short at once.
    EXPECT_FALSE((*notice)->consume());
}

TEST(PollRound, TheWakeSignalOfAStopEndsTheWaitAsStopped) {
    Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
    ASSERT_TRUE(wake);
    std::stop_source stop;
    // request_stop() runs this callback on the calling thread before it returns, so the signal is
    // pending when the wait begins. Declared after the signal and the stop source, the callback is
    // unregistered before either is destroyed.
    const std::stop_callback wakeOnStop(stop.get_token(), [&] { (*wake)->notify(); });
    stop.request_stop();
    EXPECT_EQ(
        waitInterruptibly(stop.get_token(), StreamClock::time_point::max(), pollRound(**wake)),
        WaitEnd::stopped);
}

// The stop token decides between stopped and cutShort, not the signal that fired: the same wake
// signal as in the test above gives cutShort here, as nobody requested a stop.
TEST(PollRound, AWakeSignalWithoutAStopStillEndsTheWait) {
    Result<std::unique_ptr<WakeSignal>> wake = WakeSignal::create();
    ASSERT_TRUE(wake);
    (*wake)->notify();
    const std::stop_source stop;
    EXPECT_EQ(
        waitInterruptibly(stop.get_token(), StreamClock::time_point::max(), pollRound(**wake)),
        WaitEnd::cutShort);
}

} // namespace
} // namespace zentu
