// Scrolling capture of a GTK 3 text view with overlay scrollbars: mousepad showing a 120-line
// text on Xvfb, at scale 1 and at GDK_SCALE=2, against the same text in a mousepad window tall
// enough for all of it (which shows no scrollbar). The wheel turns over the scrollbar, where GTK
// shows the overlay's trough under the pointer: no column of it may stay in the picture, and no
// piece of its thumb be pasted in.

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/real_apps.h"
#include "tests/support/mousepad_window.h"
#include "tests/support/xvfb_server.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zentu::e2e {
namespace {

constexpr std::chrono::milliseconds startPatience{60000};
constexpr std::chrono::milliseconds captureTimeout{90000};
// Layout pixels: the window scrolled, and one taller than the whole text.
constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int tallWindowHeight = 2300;
// What mousepad draws first (its menu bar and the text's first lines): waited on until still.
constexpr int stillWidth = 600;
constexpr int stillHeight = 300;

std::string screen(int width, int height, int scale) {
    return std::to_string(width * scale) + "x" + std::to_string(height * scale) + "x24";
}

test::DecodedImage tallReference(int scale) {
    test::XvfbServer tall({screen(windowWidth + 100, tallWindowHeight + 40, scale)});
    test::MousepadWindow editor(tall.display(), ZENTU_LONG_TEXT, windowWidth, tallWindowHeight,
                                scale);
    EXPECT_TRUE(test::waitForStillContent(tall.display(),
                                          {0, 0, stillWidth * scale, stillHeight * scale},
                                          std::chrono::milliseconds(1000), startPatience));
    return rootScreenshot(tall.display());
}

// The last row of the tall window's text view that shows any text between its left border and
// column `width` (the text view's background shows at its right end): the stitched page must
// reach past it.
int lastTextRow(const test::DecodedImage& reference, int bottom, int left, int width) {
    for (int y = bottom - 1; y > 0; --y) {
        for (int x = left; x < width; ++x) {
            if (reference.at(x, y) != reference.at(width - 1, y)) {
                return y;
            }
        }
    }
    return 0;
}

// Whether `count` rows of the stitched image from row `from` equal the reference's from `at`.
bool rowsEqual(const test::DecodedImage& stitched, int from, const test::DecodedImage& reference,
               int at, int count) {
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < stitched.width; ++x) {
            if (!test::near(stitched.at(x, from + y), reference.at(x, at + y), 24)) {
                return false;
            }
        }
    }
    return true;
}

class MousepadText : public testing::TestWithParam<int> {};

TEST_P(MousepadText, EqualsItsTallRenderingWithoutTheTrough) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_FALSE(test::installedProgram("mousepad").empty()) << "mousepad is not installed";
    const int scale = GetParam();
    const test::DecodedImage reference = tallReference(scale);
    const int border = test::mousepadBorderBelow * scale;
    const int tallBottom = tallWindowHeight * scale - border;

    // The pointer starts in the middle of the screen, over the window.
    test::XvfbServer xvfb({screen(1024, 768, scale)});
    test::MousepadWindow editor(xvfb.display(), ZENTU_LONG_TEXT, windowWidth, windowHeight, scale);
    ASSERT_TRUE(test::waitForStillContent(xvfb.display(),
                                          {0, 0, stillWidth * scale, stillHeight * scale},
                                          std::chrono::milliseconds(1000), startPatience));
    // mousepad's turns go click by click once it is seen to merge a burst: a turn takes a second.
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture"}, {}, std::nullopt, captureTimeout);
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const int textRows = stitched->height - border;
    const RowComparison rows = compareRows(*stitched, reference, 0, 0, textRows);
    std::printf("mousepad at GDK_SCALE=%d: %d x %d, %d of %d rows equal to the tall rendering\n%s",
                scale, stitched->width, stitched->height, rows.equalRows, rows.comparedRows,
                run.err.c_str());
    for (const auto& [first, last] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", first, last);
    }
    // Every row of the text as the tall window shows it (the trough's columns would differ in
    // each), then the window's border below it, and all of the text.
    EXPECT_EQ(rows.equalRows, rows.comparedRows) << run.err;
    EXPECT_GE(stitched->width, (windowWidth - 40) * scale);
    EXPECT_TRUE(rowsEqual(*stitched, textRows, reference, tallBottom, border));
    EXPECT_GT(textRows, lastTextRow(reference, tallBottom, 4 * scale, stitched->width));
}

INSTANTIATE_TEST_SUITE_P(Scales, MousepadText, testing::Values(1, 2),
                         [](const auto& info) { return "gdkScale" + std::to_string(info.param); });

} // namespace
} // namespace zentu::e2e
