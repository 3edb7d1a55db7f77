// The pure parts of a scrolling capture's server side: where the pointer goes, and the record of
// how the capture ended; and a capture on the fake platform whose wheel is refused.

#include "server/scroll_capture_command.h"
#include "server/scroll_capture_record.h"
#include "server/scroll_points.h"
#include "tests/server/server_fixture.h"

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
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::maxSteps, 2, 962),
              R"({"stoppedBecause":"stepLimit","steps":2,"rows":962})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::heightLimit, 5, 1500),
              R"({"stoppedBecause":"heightLimit","steps":5,"rows":1500})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::seamUnverified, 9, 3000),
              R"({"stoppedBecause":"seamUnverified","steps":9,"rows":3000})");
}

class ScrollCaptureOnTheFake : public testing::ServerFixture {};

// A wheel the desktop refuses would look like the end of the content; the capture fails instead,
// with the platform's reason.
TEST_F(ScrollCaptureOnTheFake, UndeliveredWheelFailsTheCaptureWithItsReason) {
    platform.scrollError =
        Error{"Wayland", 0,
              std::string("input was not delivered: the desktop did not grant the "
                          "pointer")};
    handleScrollCapture(context, {"scrollcapture", "1", "0", "0", "200", "200"});
    EXPECT_EQ(replyFrames(), (std::vector<testing::Bytes>{{}}));
    EXPECT_NE(log.text().find("zentu-capture: scrollcapture: input was not delivered: the desktop "
                              "did not grant the pointer\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("scroll capture done"), std::string::npos) << log.text();
    ASSERT_EQ(platform.scrolls().size(), 1u);
    // The wheel went to the region's right edge, where the pointer was parked.
    EXPECT_EQ(platform.scrolls()[0].x, 190);
    EXPECT_EQ(platform.scrolls()[0].y, 100);
    EXPECT_EQ(platform.pointerMoves().front(), (std::pair<double, double>{190, 100}));
}

} // namespace
} // namespace zentu
