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

// A sink that takes rows until it is told to fail.
class FailingSink final : public StitchedRowSink {
  public:
    Status start(int, int) override { return Done{}; }
    Status takeRows(const ImageView&, int, int count) override {
        if (failing) {
            return Error::own("the encoder failed");
        }
        rows += count;
        return Done{};
    }
    bool failing = false;
    int rows = 0;
};

TEST(ScrollStitcher, HeaderOnceContentInOrderFooterOnceNoScrollbar) {
    const auto page = textPage(layout.contentWidth(), 600, 41);
    const int offsets[] = {0, 50, 170, 290, 430};
    KeptRows sink;
    auto stitcher =
        ScrollStitcher::begin(scrolledFrame(*page, layout, 0)->view(), area, 10000, sink);
    ASSERT_TRUE(stitcher);
    for (int i = 1; i < 5; ++i) {
        const int shift = offsets[i] - offsets[i - 1];
        const Result<int> appended =
            stitcher->append(scrolledFrame(*page, layout, offsets[i])->view(), shift);
        ASSERT_TRUE(appended);
        EXPECT_EQ(*appended, shift);
    }
    const auto last = scrolledFrame(*page, layout, 430);
    ASSERT_TRUE(stitcher->finish(last->view()));
    const ImageView image = sink.view();
    const auto expected = expectedStitch(*page, layout, 430);
    ASSERT_EQ(image.width, 288);
    ASSERT_EQ(image.height, expected->height());
    EXPECT_TRUE(sameRows(image, 0, *expected, 0, image.height));
}

// At the height limit the image is the page's beginning up to its last row: the header and
// the content as far as it fits, never the footer after content cut short. Whether the footer
// is a status bar (the page goes on below it) or a band of the page itself taken for one (rows
// the first frames showed alike: a blank bottom margin), it does not follow the content there.
struct HeightLimitCase {
    const char* name;
    // The window's own footer rows; the content area leaves 10 rows below it either way.
    int windowFooterRows;
    int maxRows;
    // Rows of the second append that fit.
    int appended;
};

class ScrollStitcherAtTheHeightLimit : public ::testing::TestWithParam<HeightLimitCase> {};

TEST_P(ScrollStitcherAtTheHeightLimit, EndsWithTheContentAsFarAsItFits) {
    const HeightLimitCase& c = GetParam();
    const WindowLayout window{300, 200, 20, c.windowFooterRows, 12};
    const auto page = textPage(window.contentWidth(), 2000, 42);
    KeptRows sink;
    auto stitcher =
        ScrollStitcher::begin(scrolledFrame(*page, window, 0)->view(), area, c.maxRows, sink);
    ASSERT_TRUE(stitcher);
    EXPECT_EQ(stitcher->append(scrolledFrame(*page, window, 150)->view(), 150).value(), 150);
    EXPECT_FALSE(stitcher->full());
    const auto last = scrolledFrame(*page, window, 300);
    EXPECT_EQ(stitcher->append(last->view(), 150).value(), c.appended);
    EXPECT_TRUE(stitcher->full());
    ASSERT_TRUE(stitcher->finish(last->view()));
    const ImageView image = sink.view();
    EXPECT_EQ(image.height, 190 + 150 + c.appended);
    // Row for row the whole page's first rows, to the last.
    const auto expected = expectedStitch(*page, window, page->height() - window.contentHeight());
    EXPECT_TRUE(sameRows(image, 0, *expected, 0, image.height));
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollStitcherAtTheHeightLimit,
                         ::testing::Values(HeightLimitCase{"statusBarContentCutShort", 10, 400, 60},
                                           HeightLimitCase{"statusBarWouldNotFit", 10, 499, 150},
                                           HeightLimitCase{"pageBandContentCutShort", 0, 400, 60},
                                           HeightLimitCase{"pageBandWouldNotFit", 0, 494, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollStitcher, LimitsAreCheckedBeforeAnythingIsReserved) {
    const auto frame = textPage(300, 200, 43);
    FailingSink sink;
    auto tooShort = ScrollStitcher::begin(frame->view(), area, 150, sink);
    ASSERT_FALSE(tooShort);
    EXPECT_NE(tooShort.error().localizedDescription().find("height limit"), std::string::npos);
    EXPECT_FALSE(StitchCanvas::reserve(1920, maxStitchedRows(1920) + 1));
    EXPECT_FALSE(StitchCanvas::reserve(0, 10));
    EXPECT_GE(maxStitchedRows(1920), 100000);
}

TEST(ScrollStitcher, RowsReachTheSinkOnlyOnceNothingCanTakeThemBack) {
    // Scrolled to its end at offset 250: 250 rows beyond the content area of 170.
    const auto page = textPage(layout.contentWidth(), 420, 44);
    KeptRows sink;
    auto stitcher =
        ScrollStitcher::begin(scrolledFrame(*page, layout, 0)->view(), area, 10000, sink);
    ASSERT_TRUE(stitcher);
    // The first content is held until the next frame tells what floats over it.
    EXPECT_EQ(sink.view().height, 20) << "the header at once";
    EXPECT_EQ(stitcher->rows(), 190);
    ASSERT_TRUE(stitcher->append(scrolledFrame(*page, layout, 100)->view(), 100));
    EXPECT_EQ(sink.view().height, 190) << "the newest rows are held";
    EXPECT_EQ(stitcher->heldRows().height, 100);
    EXPECT_EQ(stitcher->rows(), 290);
    // Those rows showed something passing: dropped, then the next append stitches from the
    // frame before them, as the capture does.
    stitcher->dropLast();
    EXPECT_EQ(stitcher->rows(), 190);
    ASSERT_TRUE(stitcher->append(scrolledFrame(*page, layout, 120)->view(), 120));
    ASSERT_TRUE(stitcher->append(scrolledFrame(*page, layout, 250)->view(), 130));
    EXPECT_EQ(sink.view().height, 310);
    const auto last = scrolledFrame(*page, layout, 250);
    ASSERT_TRUE(stitcher->finish(last->view()));
    const auto expected = expectedStitch(*page, layout, 250);
    ASSERT_EQ(sink.view().height, expected->height());
    EXPECT_TRUE(sameRows(sink.view(), 0, *expected, 0, sink.view().height));
}

TEST(ScrollStitcher, ASinkThatFailsEndsTheStitchWithItsReason) {
    const auto page = textPage(layout.contentWidth(), 900, 45);
    FailingSink sink;
    auto stitcher =
        ScrollStitcher::begin(scrolledFrame(*page, layout, 0)->view(), area, 10000, sink);
    ASSERT_TRUE(stitcher);
    ASSERT_TRUE(stitcher->append(scrolledFrame(*page, layout, 100)->view(), 100));
    sink.failing = true;
    const Result<int> failed = stitcher->append(scrolledFrame(*page, layout, 200)->view(), 100);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription(), "the encoder failed");
    EXPECT_FALSE(stitcher->finish(scrolledFrame(*page, layout, 200)->view()));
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
