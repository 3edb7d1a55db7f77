// The pure parts of a scrolling capture: where the pointer goes, and the record of how the
// capture ended.

#include "scrolling/scroll_capture_record.h"
#include "scrolling/scroll_points.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

TEST(ScrollPoints, WheelNearTheRightEdgeHalfwayDown) {
    EXPECT_EQ(wheelPoint({100, 50, 800, 600}), (RootPoint{890, 350}));
    // A narrow region keeps the point inside: a quarter of its width from the edge.
    EXPECT_EQ(wheelPoint({0, 0, 32, 40}), (RootPoint{24, 20}));
}

TEST(ScrollPoints, PointerAwayLeavesTheRegionWhereTheDisplayHasRoom) {
    const Display display{1, "d", 0, 1000, 0, 1280, 1024, true};
    struct Case {
        const char* name;
        Rect region;
        RootPoint away;
    };
    for (const Case& c : {
             Case{"leftOfIt", {1100, 100, 400, 300}, {1092, 250}},
             Case{"aboveWhenAtTheLeftEdge", {1000, 100, 400, 300}, {1200, 92}},
             Case{"belowWhenAtTheTopLeft", {1000, 0, 400, 300}, {1200, 308}},
             Case{"rightWhenOnlyThatIsFree", {1000, 0, 400, 1024}, {1408, 512}},
             Case{"topRightCornerWhenItCoversTheDisplay", {1000, 0, 1280, 1024}, {2278, 2}},
         }) {
        EXPECT_EQ(pointerAwayPoint(c.region, display), c.away) << c.name;
    }
}

TEST(ScrollCaptureRecord, OneLineOfJsonPerEnd) {
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::endOfContent, 11, 6000),
              R"({"stoppedBecause":"endOfContent","steps":11,"rows":6000})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::stepLimit, 2, 962),
              R"({"stoppedBecause":"stepLimit","steps":2,"rows":962})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::heightLimit, 5, 1500),
              R"({"stoppedBecause":"heightLimit","steps":5,"rows":1500})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::seamUnverified, 9, 3000),
              R"({"stoppedBecause":"seamUnverified","steps":9,"rows":3000})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::endOfContent, 12, 6583, true),
              R"({"stoppedBecause":"endOfContent","steps":12,"rows":6583,"seams":"approximate"})");
}

} // namespace
} // namespace zentu
