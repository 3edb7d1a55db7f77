#include "capture/wayland/portal/monitor_streams.h"
#include "capture/wayland/portal/portal_bus.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu::portal {
namespace {

GrantedStream placed(std::uint32_t node, std::int32_t x, std::int32_t y, std::int32_t w,
                     std::int32_t h) {
    return GrantedStream{node, x, y, w, h, 1};
}

TEST(StreamForMonitor, MatchesPositionAndSize) {
    const std::vector<GrantedStream> streams = {placed(40, 0, 0, 1920, 1080),
                                                placed(41, 1920, 0, 1280, 1024)};
    const GrantedStream* right = streamForMonitor(streams, {1920, 0, 1280, 1024});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->nodeId, 41u);
    EXPECT_EQ(streamForMonitor(streams, {0, 0, 1920, 1080})->nodeId, 40u);
    // Same position, other size: some other monitor, not one of these.
    EXPECT_EQ(streamForMonitor(streams, {1920, 0, 1280, 720}), nullptr);
}

TEST(StreamForMonitor, LoneStreamWithoutPositionServesAnyMonitor) {
    GrantedStream lone;
    lone.nodeId = 7;
    EXPECT_EQ(streamForMonitor({lone}, {100, 0, 800, 600})->nodeId, 7u);
    EXPECT_EQ(streamForMonitor({lone, lone}, {100, 0, 800, 600}), nullptr);
    // A placed lone stream of another monitor does not stand in.
    EXPECT_EQ(streamForMonitor({placed(9, 0, 0, 640, 480)}, {640, 0, 640, 480}), nullptr);
}

// KDE's portal shares every output, naming only each stream's size, in the outputs' order.
TEST(StreamForMonitor, UnplacedStreamsOnePerDisplayFollowTheLayoutOrder) {
    GrantedStream left, right;
    left.nodeId = 37;
    right.nodeId = 39;
    left.width = right.width = 1280;
    left.height = right.height = 720;
    const std::vector<Rect> layout = {{0, 0, 1280, 720}, {1280, 0, 1280, 720}};
    EXPECT_EQ(streamForMonitor({left, right}, layout[0], layout)->nodeId, 37u);
    EXPECT_EQ(streamForMonitor({left, right}, layout[1], layout)->nodeId, 39u);
    // Not one per display, or a size that is not the display's: no guess.
    EXPECT_EQ(streamForMonitor({left, right}, layout[1], {layout[1]}), nullptr);
    right.width = 1920;
    EXPECT_EQ(streamForMonitor({left, right}, layout[1], layout), nullptr);
    // A display that is not in the layout.
    EXPECT_EQ(streamForMonitor({left, left}, {0, 0, 640, 480}, layout), nullptr);
}

TEST(WheelSteps, FollowTheClickRule) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 0},    {-1, 1},       {1, -1},         {-120, 1},        {-179, 1},        {-180, 2},
        {360, -3}, {-12000, 100}, {-1000000, 100}, {INT32_MIN, 100}, {INT32_MAX, -100}};
    for (const auto& [amount, steps] : cases) {
        EXPECT_EQ(wheelStepsFor(amount), steps) << "amount " << amount;
    }
}

TEST(RequestPath, FollowsTheSendersUniqueName) {
    EXPECT_EQ(requestPath(":1.42", "zentu3"),
              "/org/freedesktop/portal/desktop/request/1_42/zentu3");
}

} // namespace
} // namespace zentu::portal
