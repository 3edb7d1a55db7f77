// Sideways scrolling capture end to end on the test window: a wide page with a frozen first
// column, a fixed strip at the right edge and a scrollbar along the bottom, scrolled with the
// horizontal wheel and stitched by the binary, must equal column for column what the same window
// shows when it is wide enough for the whole page (drawn on a very wide screen).

#include "followed_movements.h"
#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"
#include "whole_page_rendering.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zentu::e2e {
namespace {

constexpr int windowWidth = 700;
constexpr int windowHeight = 420;
constexpr int pageColumns = 2000;
constexpr int firstColumn = 40;
constexpr int rightStrip = 22;
constexpr int scrollbarRows = 15;
constexpr int contentHeight = windowHeight - scrollbarRows;
constexpr int stitchedColumns = firstColumn + pageColumns + rightStrip;

std::vector<std::string> pageArguments(int width, int smoothFrames) {
    return {"--geometry",
            std::to_string(width) + "x" + std::to_string(windowHeight) + "+10+10",
            "--class",
            "Board",
            "--page",
            std::to_string(pageColumns),
            "--step",
            "47",
            "--header",
            std::to_string(firstColumn),
            "--footer",
            std::to_string(rightStrip),
            "--scrollbar",
            std::to_string(scrollbarRows),
            "--scroll-arrows",
            "--smooth",
            std::to_string(smoothFrames),
            "--sideways"};
}

// The window drawn whole on a screen wide enough for it, without its scrollbar.
test::DecodedImage referenceRendering() {
    return wholePageRendering(std::to_string(stitchedColumns + 20) + "x" +
                                  std::to_string(windowHeight + 20) + "x24",
                              pageArguments(stitchedColumns, 1), stitchedColumns, contentHeight);
}

std::vector<int> differingColumns(const test::DecodedImage& stitched,
                                  const test::DecodedImage& reference) {
    std::vector<int> columns;
    // The stitched page's columns, every one of them the reference's.
    for (int x = 0; x < std::min(stitched.width, reference.width); ++x) {
        for (int y = 0; y < reference.height; ++y) {
            if (stitched.at(x, y) != reference.at(x, y)) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

class SidewaysScrollCapture : public testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() { reference = referenceRendering(); }
    static inline test::DecodedImage reference;
};

TEST_P(SidewaysScrollCapture, StitchedPngEqualsTheWholePageColumnForColumn) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowWidth, GetParam()));
    const std::string region =
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+10+10";
    const CaptureRun run = runCapture(
        xvfb.display(), {"--scroll-capture", "--direction", "right", "--region", region});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\",\"steps\":")) << *record;
    EXPECT_TRUE(record->ends_with(",\"rows\":" + std::to_string(stitchedColumns) +
                                  ",\"direction\":\"right\"}"))
        << *record;
    ASSERT_EQ(stitched->width, stitchedColumns) << run.err;
    ASSERT_EQ(stitched->height, contentHeight) << run.err;
    const std::vector<int> wrong = differingColumns(*stitched, reference);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns differ, the first " << wrong.front()
                               << "\n"
                               << run.err;
    EXPECT_NE(run.err.find("zentu-capture: scroll capture step 1: moved 47 px"), std::string::npos)
        << run.err;
}

// Each click moves the page at once, or over four frames as a smooth scroll does.
INSTANTIATE_TEST_SUITE_P(Table, SidewaysScrollCapture, testing::Values(1, 4), [](const auto& info) {
    return info.param == 1 ? std::string("instantScroll")
                           : std::string("smoothScrollOverFourFrames");
});

// A page wider than an image may be (16384 columns) ends at the height limit: every column of
// the partial page is the whole page's, to the last one. The fixed strip at the right is left
// out there: after page columns cut short it would not follow them.
TEST(SidewaysScrollCaptureAtTheLimit, GivesTheFirstColumnsOfThePage) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    constexpr int limit = 16384;
    constexpr int widePage = 17000;
    auto arguments = [&](int width) {
        std::vector<std::string> words = pageArguments(width, 1);
        *(std::find(words.begin(), words.end(), "--page") + 1) = std::to_string(widePage);
        return words;
    };
    // A window wide enough to show the page's first columns up to the limit, read straight off
    // the screen (a screenshot may be no wider than the limit).
    const int referenceWidth = limit + rightStrip;
    test::XvfbServer wide(
        {std::to_string(referenceWidth + 20) + "x" + std::to_string(windowHeight + 20) + "x24"});
    test::TestWindow whole(wide.display(), arguments(referenceWidth));
    const std::optional<test::DecodedImage> reference =
        test::XConnection(wide.display()).rootPicture({10, 10, limit, contentHeight});
    ASSERT_TRUE(reference);
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), arguments(windowWidth));
    const std::string region =
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+10+10";
    const CaptureRun run = runCapture(
        xvfb.display(), {"--scroll-capture", "--direction", "right", "--region", region});
    ASSERT_EQ(run.status, test::exitCode(2)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    EXPECT_EQ(test::pngText(run.out, "zentu-scroll-capture").value_or("").substr(0, 31),
              "{\"stoppedBecause\":\"heightLimit\"")
        << run.err;
    // Ends where a turn's columns and the strip no longer fit: within a turn of the limit.
    ASSERT_LE(stitched->width, limit) << run.err;
    EXPECT_GT(stitched->width, limit - windowWidth) << run.err;
    ASSERT_EQ(stitched->height, contentHeight) << run.err;
    const std::vector<int> wrong = differingColumns(*stitched, *reference);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns differ, the first " << wrong.front()
                               << ", the last " << wrong.back() << "\n"
                               << run.err;
}

// Follow mode sideways: the test turns the horizontal wheel itself by irregular steps and one
// back; the page so far must be the first columns of the whole page.
TEST_F(SidewaysScrollCapture, FollowModeStitchesTheColumnsScrolledByHand) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowWidth, 1));
    const std::string region =
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "+10+10";
    auto capture = startCapture(xvfb.display(), {"--scroll-capture", "--direction", "right",
                                                 "--follow", "--region", region});
    ASSERT_TRUE(capture->awaitStderr("follow capture: watching the region; scroll it"))
        << capture->stderrSoFar();
    test::XConnection hand(xvfb.display());
    constexpr std::uint8_t wheelLeft = 6;
    constexpr std::uint8_t wheelRight = 7;
    // 47 columns a click; where the view has got to after each scroll. On a busy machine a
    // scroll may be drawn over two frames and followed as two movements.
    struct Movement {
        std::uint8_t button;
        int clicks;
        int reached;
    };
    const Movement movements[] = {{wheelRight, 1, 47},
                                  {wheelRight, 3, 188},
                                  {wheelRight, 7, 517},
                                  {wheelLeft, 1, 470},
                                  {wheelRight, 5, 705}};
    for (const Movement& movement : movements) {
        hand.clickButton({400, 200}, movement.button, movement.clicks);
        ASSERT_TRUE(awaitFollowedTo(*capture, movement.reached)) << capture->stderrSoFar();
    }
    // Every movement line has been read once they reach the last place; no scroll follows.
    const int followedMovements = followedSoFar(capture->stderrSoFar()).movements;
    ASSERT_EQ(::kill(capture->pid(), SIGINT), 0);
    const std::string out = capture->readStdoutToEnd();
    ASSERT_EQ(capture->waitExit(), test::exitCode(2)) << capture->stderrSoFar();
    const auto stitched = test::decodePng(out);
    ASSERT_TRUE(stitched) << capture->stderrSoFar();
    // 47 + 141 + 329 - 47 + 235 columns came into view beyond the first frame's.
    const int columns = windowWidth + 705;
    EXPECT_EQ(
        test::pngText(out, "zentu-scroll-capture"),
        "{\"stoppedBecause\":\"stoppedByHost\",\"steps\":" + std::to_string(followedMovements) +
            ",\"rows\":" + std::to_string(columns) + ",\"direction\":\"right\"}");
    ASSERT_EQ(stitched->width, columns);
    ASSERT_EQ(stitched->height, contentHeight);
    // The fixed strip at the right shows where the view was; every column before it is the page.
    int wrong = 0;
    for (int x = 0; x < columns - rightStrip; ++x) {
        for (int y = 0; y < contentHeight; ++y) {
            if (stitched->at(x, y) != reference.at(x, y)) {
                ++wrong;
                break;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << capture->stderrSoFar();
}

} // namespace
} // namespace zentu::e2e
