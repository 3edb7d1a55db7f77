#include "analysis/content_area.h"
#include "tests/analysis/scrolled_frames.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu::analysis {
namespace {

using testing::scrolledFrame;
using testing::textPage;
using testing::viewOf;
using testing::WindowLayout;

struct AreaCase {
    const char* name;
    WindowLayout layout;
    int pageHeight;
    int offset;
    int shift;
};

// Blank page rows right next to a frozen strip look frozen as well and may join it (harmless for
// the stitch); the drawn strips must be covered, and no more than one text line's gap added.
constexpr int blankRowsAllowed = 12;

class ContentAreaOfLayouts : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ContentAreaOfLayouts, FindsHeaderFooterAndScrollbar) {
    const AreaCase& c = GetParam();
    const auto page = textPage(c.layout.contentWidth(), c.pageHeight, 11);
    const auto earlier = scrolledFrame(*page, c.layout, c.offset);
    const auto later = scrolledFrame(*page, c.layout, c.offset + c.shift);
    const auto area = detectContentArea(earlier->view(), later->view(), c.shift);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->width, c.layout.contentWidth());
    EXPECT_GE(area->top, c.layout.headerRows);
    EXPECT_LE(area->top, c.layout.headerRows + blankRowsAllowed);
    const int contentBottom = c.layout.height - c.layout.footerRows;
    EXPECT_LE(area->bottom, contentBottom);
    EXPECT_GE(area->bottom, contentBottom - blankRowsAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContentAreaOfLayouts,
    ::testing::Values(
        AreaCase{"nothingFrozen", {400, 300, 0, 0, 0}, 2000, 100, 30},
        AreaCase{"headerOnly", {400, 300, 40, 0, 0}, 2000, 100, 30},
        AreaCase{"pagerPromptFooter", {400, 300, 0, 16, 0}, 2000, 100, 19},
        AreaCase{"thinFrozenBorderAtTheBottom", {400, 300, 0, 3, 0}, 2000, 100, 30},
        AreaCase{"movingThumbScrollbar", {400, 300, 0, 0, 12}, 900, 100, 60},
        // On a page this long the thumb moves by less than a pixel per turn: only the arrow
        // buttons and the thumb standing still while the page moves give the scrollbar away.
        AreaCase{"classicScrollbarThumbBarelyMoves", {640, 300, 0, 0, 15}, 16000, 100, 40},
        AreaCase{"everything", {640, 400, 32, 18, 15}, 16000, 500, 53},
        // The track beside the thumb is one flat colour that stays as the page moves: the
        // columns left of the thumb belong to the scrollbar all the same.
        AreaCase{"overlayScrollbar", {640, 400, 0, 0, 12, true}, 6000, 500, 53},
        AreaCase{"overlayScrollbarUnderAHeader", {640, 400, 32, 0, 12, true}, 6000, 500, 53},
        // A browser's scrollbar at device scale 3: 45 columns, its thumb and arrows inset by 9
        // columns of flat track from the right edge; at 2, 30 columns inset by 6.
        AreaCase{"scrollbarAtDeviceScale3", {1920, 1200, 0, 0, 45, false, 3}, 16000, 500, 120},
        AreaCase{"scrollbarAtDeviceScale3UnderAHeader",
                 {1920, 1200, 96, 0, 45, false, 3},
                 16000,
                 500,
                 120},
        AreaCase{"scrollbarAtDeviceScale2", {1280, 800, 0, 0, 30, false, 2}, 16000, 500, 80},
        AreaCase{"scrollbarAtDeviceScale4", {2560, 1600, 0, 0, 60, false, 4}, 16000, 500, 160}),
    [](const auto& info) { return std::string(info.param.name); });

// An overlay scrollbar's trough as mousepad shows it under the pointer: a window border line at
// the right edge, the trough with a darker edge line down its left, the thumb narrower than the
// trough. At GDK_SCALE=2 every part is twice as wide and the thumb lies further in than a plain
// border. The whole trough is scrollbar, edge line included.
struct BorderedTroughCase {
    const char* name;
    int troughColumns; // border and edge line included
    int borderColumns;
    int edgeColumns;
};

class BorderedTrough : public ::testing::TestWithParam<BorderedTroughCase> {};

TEST_P(BorderedTrough, IsScrollbarToTheTroughsEdgeLine) {
    const BorderedTroughCase& c = GetParam();
    const WindowLayout layout{800, 600, 0, 0, c.troughColumns, true};
    const auto page = textPage(layout.contentWidth(), 6000, 9);
    auto earlier = scrolledFrame(*page, layout, 500);
    auto later = scrolledFrame(*page, layout, 560);
    for (Image* frame : {earlier.get(), later.get()}) {
        for (int y = 0; y < layout.height; ++y) {
            for (int i = 0; i < c.borderColumns; ++i) {
                testing::setGrey(*frame, layout.width - 1 - i, y, 190);
            }
            for (int i = 0; i < c.edgeColumns; ++i) {
                testing::setGrey(*frame, layout.contentWidth() + i, y, 200);
            }
        }
    }
    EXPECT_EQ(detectScrollbarColumns(earlier->view(), later->view(), 60, 0, layout.height),
              c.troughColumns);
}

INSTANTIATE_TEST_SUITE_P(Table, BorderedTrough,
                         ::testing::Values(BorderedTroughCase{"atScale1", 16, 1, 1},
                                           BorderedTroughCase{"atScale2", 32, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// What stays put near the right edge of a wide page with a blank margin there (a fixed button,
// a chat bubble) is no scrollbar of any scale: no flat track ends at a bar's left edge.
struct FixedPartCase {
    const char* name;
    int right; // its columns from the right edge
    int width;
};

class FixedPartNearTheRightEdge : public ::testing::TestWithParam<FixedPartCase> {};

TEST_P(FixedPartNearTheRightEdge, IsNoScrollbar) {
    const FixedPartCase& c = GetParam();
    constexpr int width = 1920;
    constexpr int height = 1200;
    constexpr int shift = 120;
    const auto page = textPage(width, 4000, 7);
    for (int y = 0; y < page->height(); ++y) {
        for (int x = width - 300; x < width; ++x) {
            testing::setGrey(*page, x, y, 255);
        }
    }
    auto earlier = viewOf(*page, 300, height);
    auto later = viewOf(*page, 300 + shift, height);
    for (Image* frame : {earlier.get(), later.get()}) {
        for (int y = 700; y < 760; ++y) {
            for (int x = width - c.right - c.width; x < width - c.right; ++x) {
                testing::setGrey(*frame, x, y, 40);
            }
        }
    }
    EXPECT_EQ(detectScrollbarColumns(earlier->view(), later->view(), shift, 0, height), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FixedPartNearTheRightEdge,
                         ::testing::Values(FixedPartCase{"tenColumnsIn", 10, 48},
                                           FixedPartCase{"fortyColumnsIn", 40, 48},
                                           FixedPartCase{"ninetyColumnsIn", 90, 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentArea, FramesOfDifferentSizesOrNoShiftGiveNone) {
    const WindowLayout layout{400, 300, 20, 10, 12};
    const auto page = textPage(layout.contentWidth(), 1000, 3);
    const auto frame = scrolledFrame(*page, layout, 0);
    const auto taller = scrolledFrame(*page, WindowLayout{400, 310, 20, 10, 12}, 10);
    EXPECT_FALSE(detectContentArea(frame->view(), taller->view(), 10));
    EXPECT_FALSE(detectContentArea(frame->view(), frame->view(), 0));
}

TEST(ContentArea, ShiftTooLargeForWhatRemainsGivesNone) {
    const WindowLayout layout{400, 120, 0, 0, 0};
    const auto page = textPage(layout.contentWidth(), 1000, 5);
    const auto earlier = scrolledFrame(*page, layout, 0);
    const auto later = scrolledFrame(*page, layout, 110);
    EXPECT_FALSE(detectContentArea(earlier->view(), later->view(), 110));
}

TEST(FrozenEdges, PromptWhoseTextChangesIsFooterNotContent) {
    // Regression: a pager's prompt line was taken for content and repeated at every seam.
    const WindowLayout layout{400, 300, 0, 17, 0};
    const auto page = textPage(layout.contentWidth(), 3000, 9);
    const auto earlier = scrolledFrame(*page, layout, 190);
    const auto later = scrolledFrame(*page, layout, 190 + 19);
    const FrozenEdges edges = detectFrozenEdges(earlier->view(), later->view(), 19, 400);
    EXPECT_GE(edges.footerRows, 17);
}

} // namespace
} // namespace zentu::analysis
