// "scroll X Y DELTA" over XTest: wheel clicks at the root point, button 5 for a negative amount
// (the view moves down), button 4 for a positive one, one click per 120 units rounded to the
// nearest and at least one; the pointer goes back where it was.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

// A window that records wheel clicks; it covers the root's top-left corner, where the default
// point (0, 0) lies.
class ScrollInjection : public testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = std::make_unique<test::XvfbServer>(); }
    static void TearDownTestSuite() { xvfb.reset(); }
    void SetUp() override {
        recorder = std::make_unique<test::TestWindow>(
            xvfb->display(),
            std::vector<std::string>{"--geometry", "640x480+0+0", "--record-wheel"});
        server = startCapture(xvfb->display(), {"--server"});
    }
    void TearDown() override {
        server->closeStdin();
        EXPECT_EQ(server->waitExit(), test::exitCode(0));
    }

    // Sends one line to the server and expects the ok reply. The server stays up until the test
    // ends: Xvfb may drop the fake input of a client that disconnects right after a flush.
    void scroll(const std::string& line) {
        ASSERT_TRUE(server->writeStdin(line + "\n"));
        const auto reply = test::readReplyFrame(*server);
        ASSERT_TRUE(reply) << "no reply to " << line;
        EXPECT_TRUE(test::isOkReply(*reply)) << "reply to " << line;
    }

    // Clicks are counted exactly by sending a marker afterwards (one click up at 7, 7): the
    // marker's line must follow the expected clicks, with nothing in between. A click missing
    // here under load means the clicks were not confirmed with a round trip before the reply.
    void expectClicksThenMarker(int button, int count, int rootX, int rootY) {
        scroll("scroll 7 7 120");
        const std::string click = "button " + std::to_string(button) + " " + std::to_string(rootX) +
                                  " " + std::to_string(rootY) + " " + std::to_string(rootX) + " " +
                                  std::to_string(rootY);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(recorder->readLine(), click) << "click " << i + 1 << " of " << count;
        }
        EXPECT_EQ(recorder->readLine(), "button 4 7 7 7 7") << "more clicks than " << count;
    }

    static inline std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::TestWindow> recorder;
    std::unique_ptr<test::Process> server;
};

// The page window is the ground truth of later scroll measurements: after two clicks down the
// content shows 2 x step pixels further on, the header stays, the scrollbar thumb moves.
TEST(ScrollablePage, TwoClicksDownMoveTheContentByTwoSteps) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    constexpr int header = 30, scrollbar = 12, step = 40, width = 640, height = 480;
    test::XvfbServer xvfb({"640x480x24"});
    test::TestWindow page(xvfb.display(), {"--geometry", "640x480+0+0", "--page", "6000", "--step",
                                           std::to_string(step), "--header", std::to_string(header),
                                           "--scrollbar", std::to_string(scrollbar)});
    auto capture = [&] {
        const auto run = runCapture(xvfb.display(), {});
        auto image = test::decodePng(run.out);
        EXPECT_TRUE(image) << run.err;
        return image.value_or(test::DecodedImage{});
    };
    const auto before = capture();
    auto server = startCapture(xvfb.display(), {"--server"});
    ASSERT_TRUE(server->writeStdin("scroll 100 200 -240\n"));
    ASSERT_TRUE(test::readReplyFrame(*server));
    EXPECT_EQ(page.readLine(), "scrolled 40");
    EXPECT_EQ(page.readLine(), "scrolled 80");
    const auto after = capture();
    ASSERT_EQ(before.width, width);
    ASSERT_EQ(after.width, width);

    int movedMismatches = 0, headerMismatches = 0, scrollbarChanges = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width - scrollbar; ++x) {
            if (y < header) {
                headerMismatches += after.at(x, y) != before.at(x, y);
            } else if (y + 2 * step < height) {
                movedMismatches += after.at(x, y) != before.at(x, y + 2 * step);
            }
        }
        scrollbarChanges +=
            after.at(width - scrollbar / 2, y) != before.at(width - scrollbar / 2, y);
    }
    EXPECT_EQ(movedMismatches, 0);
    EXPECT_EQ(headerMismatches, 0);
    EXPECT_GT(scrollbarChanges, 0) << "the scrollbar thumb did not move";
    // Not a blank page: the content that moved holds ink.
    int inked = 0;
    for (int y = header; y < height; ++y) {
        for (int x = 0; x < width - scrollbar; ++x) {
            inked += after.at(x, y) != test::Rgb::fromHex(0xFFFFFF);
        }
    }
    EXPECT_GT(inked, 1000);
}

struct ScrollCase {
    const char* label;
    std::string line;
    int button;
    int clicks;
    int rootX;
    int rootY;
};
void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.line;
}

class ScrollInjectionCases : public ScrollInjection,
                             public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollInjectionCases, ClicksAtThePoint) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto& c = GetParam();
    scroll(c.line);
    expectClicksThenMarker(c.button, c.clicks, c.rootX, c.rootY);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, ScrollInjectionCases,
    testing::Values(
        ScrollCase{"NegativeScrollsDown", "scroll 300 200 -240", 5, 2, 300, 200},
        ScrollCase{"PositiveScrollsUp", "scroll 300 200 240", 4, 2, 300, 200},
        ScrollCase{"OneNotchIsOneClick", "scroll 300 200 -120", 5, 1, 300, 200},
        ScrollCase{"TinyAmountStillClicksOnce", "scroll 300 200 -1", 5, 1, 300, 200},
        ScrollCase{"RoundsToNearestClick", "scroll 300 200 -179", 5, 1, 300, 200},
        ScrollCase{"RoundsUpFromHalf", "scroll 300 200 -180", 5, 2, 300, 200},
        ScrollCase{"DefaultAmountIsMinus400", "scroll 300 200", 5, 3, 300, 200},
        ScrollCase{"UnparsableAmountIsMinus400", "scroll 300 200 3.5", 5, 3, 300, 200},
        ScrollCase{"OutOfRangeAmountIsMinus400", "scroll 300 200 2147483648", 5, 3, 300, 200},
        ScrollCase{"CommandAloneAtOrigin", "scroll", 5, 3, 0, 0},
        ScrollCase{"AtMostOneHundredClicks", "scroll 300 200 -1000000", 5, 100, 300, 200},
        ScrollCase{"FractionalPointRoundsToNearest", "scroll 12.6 40.4 -120", 5, 1, 13, 40},
        ScrollCase{"ExponentCoordinates", "scroll 1.5e2 2E2 -120", 5, 1, 150, 200},
        ScrollCase{"UnparsableXIsZero", "scroll abc 200 -120", 5, 1, 0, 200}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScrollInjection, ZeroAmountClicksNothing) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    scroll("scroll 300 200 0");
    expectClicksThenMarker(5, 0, 300, 200);
}

TEST_F(ScrollInjection, PointerReturnsWhereItWas) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XConnection x(xvfb->display());
    x.warpPointer({700, 500});
    scroll("scroll 300 200 -240");
    expectClicksThenMarker(5, 2, 300, 200);
    EXPECT_EQ(x.pointer(), (test::RootPoint{700, 500}));
}

} // namespace
} // namespace zentu::e2e
