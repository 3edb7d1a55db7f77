#include "protocol/completion_signal.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace zentu {
namespace {

using namespace std::chrono_literals;

TEST(CompletionSignal, waitForGivesUpWhenNobodyNotifies) {
    CompletionSignal signal;
    EXPECT_FALSE(signal.waitFor(20ms));
}

TEST(CompletionSignal, aNotifyBeforeTheWaitIsNotLost) {
    CompletionSignal signal;
    signal.notify();
    EXPECT_TRUE(signal.waitFor(0s));
    signal.wait();
}

// The capture request's pattern: the waiter owns the signal and destroys it as soon as its wait
// returns, while the notifying thread may still be finishing notify() (the sanitizer runs would
// see a use after free).
TEST(CompletionSignal, theWaiterMayDestroyTheSignalRightAfterItsWait) {
    for (int round = 0; round < 200; ++round) {
        auto signal = std::make_unique<CompletionSignal>();
        std::jthread task([raw = signal.get()] { raw->notify(); });
        signal->wait();
        signal.reset();
    }
}

TEST(CompletionSignal, waitForReturnsOnceAnotherThreadNotifies) {
    CompletionSignal signal;
    std::jthread task([&signal] {
        std::this_thread::sleep_for(10ms);
        signal.notify();
    });
    EXPECT_TRUE(signal.waitFor(60s));
}

} // namespace
} // namespace zentu
