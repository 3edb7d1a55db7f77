// How a capture loop's error is settled: the start it kept from happening, or the end of a
// running stream.

#include "capture/common/stream_state.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(StreamState, AnErrorBeforeTheFirstFrameFailsTheStartAndIsNotReportedAgain) {
    StreamState state(StreamSettings{}, nullptr);
    EXPECT_EQ(state.endWith(Error::own("no frame")), std::nullopt);
    const std::optional<Error> start = state.awaitStart();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->localizedDescription(), "no frame");
}

TEST(StreamState, AnErrorOfARunningStreamEndsItAndLeavesTheStartAlone) {
    StreamState state(StreamSettings{}, nullptr);
    state.settleStart(std::nullopt);
    const std::optional<Error> ended = state.endWith(Error::own("lost the connection"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->localizedDescription(), "lost the connection");
    EXPECT_EQ(state.awaitStart(), std::nullopt);
}

} // namespace
} // namespace zentu
