// Sideways scrolling capture end to end on the test window: a wide page with a frozen first
// column, a fixed strip at the right edge and a scrollbar along the bottom, scrolled with the
// horizontal wheel and stitched by the binary, must equal column for column what the same window
// shows when it is wide enough for the whole page (drawn on a very wide screen).

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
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
    test::XvfbServer wide(
        {std::to_string(stitchedColumns + 20) + "x" + std::to_string(windowHeight + 20) + "x24"});
    test::TestWindow window(wide.display(), pageArguments(stitchedColumns, 1));
    const CaptureRun shot = runCapture(wide.display(), {});
    EXPECT_EQ(shot.status, test::exitCode(0)) << shot.err;
    auto screen = test::decodePng(shot.out);
    EXPECT_TRUE(screen);
    test::DecodedImage reference;
    reference.width = stitchedColumns;
    reference.height = contentHeight;
    for (int y = 0; y < contentHeight; ++y) {
        for (int x = 0; x < stitchedColumns; ++x) {
            const test::Rgb pixel = screen->at(10 + x, 10 + y);
            reference.rgba.insert(reference.rgba.end(), {pixel.r, pixel.g, pixel.b, 255});
        }
    }
    return reference;
}

std::vector<int> differingColumns(const test::DecodedImage& stitched,
                                  const test::DecodedImage& reference) {
    std::vector<int> columns;
    for (int x = 0; x < reference.width; ++x) {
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

} // namespace
} // namespace zentu::e2e
