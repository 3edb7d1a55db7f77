// A scrolling capture through the server on the fake platform whose wheel is refused.

#include "server/scroll_capture_command.h"
#include "tests/server/server_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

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
