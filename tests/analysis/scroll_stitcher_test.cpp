/*
 * Stitches frames of a synthetic page taken at known scroll offsets and compares the result with
 * the expected image row by row. A stitcher begins with the first frame, appends each later frame
 * with the number of rows it moved, and finishes with the last frame, which supplies the footer.
 * The other tests cover the height limit and the canvas that reserves room for the rows.
 */
#include "analysis/scroll_stitcher.h"
#include "tests/analysis/scrolled_frames.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>

namespace zentu::analysis {
namespace {

using testing::expectedStitch;
using testing::scrolledFrame;
using testing::textPage;
using testing::WindowLayout;

const WindowLayout layout{300, 200, 20, 10, 12};
// Follows from the layout: content starts below the 20 header rows, ends at 200 - 10 = 190 and is
// 300 - 12 = 288 columns wide. The two must change together.
const ContentArea area{20, 190, 288};

bool sameRows(const ImageView& image, int from, const Image& expected, int expectedFrom, int rows) {
    for (int y = 0; y < rows; ++y) {
        if (differingPixels(image.row(from + y), expected.view().row(expectedFrom + y),
                            image.width) != 0) {
            return false;
        }
    }
    return true;
}

TEST(ScrollStitcher, HeaderOnceContentInOrderFooterOnceNoScrollbar) {
    const auto page = textPage(layout.contentWidth(), 600, 41);
    // The largest step is 140 rows, less than the 170 content rows, so no page row is missed. The
    // last offset shows the end of the page: 430 + 170 = 600.
    const int offsets[] = {0, 50, 170, 290, 430};
    auto stitcher = ScrollStitcher::begin(scrolledFrame(*page, layout, 0)->view(), area, 10000);
    ASSERT_TRUE(stitcher);
    for (int i = 1; i < 5; ++i) {
        const int shift = offsets[i] - offsets[i - 1];
        EXPECT_EQ(stitcher->append(scrolledFrame(*page, layout, offsets[i])->view(), shift), shift);
    }
    const auto last = scrolledFrame(*page, layout, 430);
    const ImageView image = stitcher->finish(last->view());
    const auto expected = expectedStitch(*page, layout, 430);
    ASSERT_EQ(image.width, 288);
    ASSERT_EQ(image.height, expected->height());
    EXPECT_TRUE(sameRows(image, 0, *expected, 0, image.height));
}

TEST(ScrollStitcher, HeightLimitKeepsRoomForTheFooter) {
    const auto page = textPage(layout.contentWidth(), 2000, 42);
    auto stitcher = ScrollStitcher::begin(scrolledFrame(*page, layout, 0)->view(), area, 400);
    ASSERT_TRUE(stitcher);
    EXPECT_EQ(stitcher->append(scrolledFrame(*page, layout, 150)->view(), 150), 150);
    EXPECT_FALSE(stitcher->full());
    // 190 + 150 rows so far, 10 kept for the footer: 50 of the next 150 fit.
    EXPECT_EQ(stitcher->append(scrolledFrame(*page, layout, 300)->view(), 150), 50);
    EXPECT_TRUE(stitcher->full());
    const auto last = scrolledFrame(*page, layout, 300);
    const ImageView image = stitcher->finish(last->view());
    EXPECT_EQ(image.height, 400);
    const auto expected = expectedStitch(*page, layout, 300);
    EXPECT_TRUE(sameRows(image, 0, *expected, 0, 390));
    // The expected image has 20 + 470 + 10 = 500 rows, so its footer starts at 490. Page rows 370
    // to 469 did not fit and are absent from the stitched one.
    EXPECT_TRUE(sameRows(image, 390, *expected, expected->height() - 10, 10));
}

TEST(ScrollStitcher, LimitsAreCheckedBeforeAnythingIsReserved) {
    const auto frame = textPage(300, 200, 43);
    // The header and content alone take 190 rows, more than the limit of 150.
    auto tooShort = ScrollStitcher::begin(frame->view(), area, 150);
    ASSERT_FALSE(tooShort);
    EXPECT_NE(tooShort.error().localizedDescription().find("height limit"), std::string::npos);
    EXPECT_FALSE(StitchCanvas::reserve(1920, maxStitchedRows(1920) + 1));
    EXPECT_FALSE(StitchCanvas::reserve(0, 10));
    EXPECT_GE(maxStitchedRows(1920), 100000);
}

TEST(StitchCanvas, ReservesTheLimitWithoutUsingIt) {
    // The whole capacity at the widest common width is address space only.
    auto canvas = StitchCanvas::reserve(1920, maxStitchedRows(1920));
    ASSERT_TRUE(canvas);
    const auto frame = testing::solidFrame(1920, 4, 7);
    canvas->appendRows(frame->view(), 0, 4);
    // The view's height counts the rows appended, not those reserved.
    EXPECT_EQ(canvas->view().height, 4);
    EXPECT_EQ(canvas->view().row(3)[0], 7);
}

} // namespace
} // namespace zentu::analysis
