/*
 * Checks what detectFrozenHeaderHeight and detectScrollbarWidth return and log for pairs of
 * synthetic frames whose differences are known pixel by pixel. Header rows are counted from the
 * top and scrollbar columns from the right edge, under separate thresholds and scan limits that
 * the two tables pin down. The remaining tests cover sampling, empty frames, frames of unequal
 * size and swapped arguments. Where both detectors write to one log, the order of the calls
 * decides the expected text.
 */
#include "analysis/frozen_regions.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::enlarged;
using testing::fillRow;
using testing::setGrey;
using testing::solidFrame;
using testing::textPage;

std::string headerLine(int rows) {
    return diagnosticLine("detected frozen header height: " + std::to_string(rows) + "px");
}
std::string scrollbarLine(int columns) {
    return diagnosticLine("detected scrollbar width: " + std::to_string(columns) + "px");
}

struct HeaderCase {
    const char* name;
    std::vector<int> topRowMeans; // grey difference of each top row; the rest differ by 20
    int expected;
};

// Every row's pixels differ by the same amount in each channel, so a row's mean is that amount.
class HeaderRowMeans : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRowMeans, CountsFrozenRowsBeforeTheFirstMovedRow) {
    const HeaderCase& c = GetParam();
    auto imageA = solidFrame(160, 60, 0);
    // A background difference of 20 is above the stop level, so the scan ends at the first row
    // that the case leaves unset.
    auto imageB = solidFrame(160, 60, 20);
    for (std::size_t y = 0; y < c.topRowMeans.size(); ++y) {
        fillRow(*imageB, static_cast<int>(y), static_cast<std::uint8_t>(c.topRowMeans[y]));
    }
    RecordingDiagnostics log;
    EXPECT_EQ(detectFrozenHeaderHeight(imageA->view(), imageB->view(), log), c.expected);
    EXPECT_EQ(log.text(), headerLine(c.expected));
}

// A mean below 3 counts the row, 3 to 8 passes over it, and 9 ends the scan. So {1, 5, 1, 20, 0,
// 0} counts rows 0 and 2, passes over row 1 and stops at row 3, before the two zeros. The last
// case has 30 equal rows, but only 60 / 3 = 20 are scanned.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderRowMeans,
    ::testing::Values(HeaderCase{"frozenMovedFrozenStaysTwo", {1, 5, 1, 20, 0, 0}, 2},
                      HeaderCase{"meanOfThreeIsNotFrozen", {3, 3, 0, 20}, 1},
                      HeaderCase{"meanJustBelowThreeIsFrozen", {2, 2, 20}, 2},
                      HeaderCase{"meanOfEightDoesNotStop", {0, 8, 0, 9, 0}, 2},
                      HeaderCase{"meanOfNineStops", {9, 0, 0}, 0},
                      HeaderCase{"scanEndsAtAThirdOfTheHeight", std::vector<int>(30, 0), 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrozenHeader, IdenticalFramesGiveAThirdOfTheHeight) {
    // A third of 1500 would be 500, so the second pair pins the cap of 400 rows rather than the
    // division.
    for (const auto& [height, expected] :
         std::vector<std::pair<int, int>>{{300, 100}, {1500, 400}}) {
        auto image = textPage(200, height, 1);
        RecordingDiagnostics log;
        EXPECT_EQ(detectFrozenHeaderHeight(image->view(), image->view(), log), expected);
        EXPECT_EQ(log.text(), headerLine(expected));
    }
}

// 2 / 3 is 0 in integer division, so no row is scanned although the frames are identical.
TEST(FrozenHeader, FrameTwoRowsHighGivesZeroAndStillLogs) {
    auto imageA = solidFrame(100, 2, 0);
    RecordingDiagnostics log;
    EXPECT_EQ(detectFrozenHeaderHeight(imageA->view(), imageA->view(), log), 0);
    EXPECT_EQ(log.text(), headerLine(0));
}

TEST(FrozenHeader, SamplesEveryTwelfthColumnOf960) {
    // One pixel of row 0 differing by 255 in each channel gives the row a mean of 765 / 240:
    // neither frozen nor moved, so the count drops by one exactly when the column is sampled.
    auto imageA = solidFrame(960, 30, 128);
    // 30 rows allow a header of at most 10. Columns 0 and 948 = 79 x 12 are the first and last of
    // the 80 samples; 950 and 959 lie past the last one.
    for (const auto& [column, sampled] : std::vector<std::pair<int, bool>>{{0, true},
                                                                           {12, true},
                                                                           {948, true},
                                                                           {1, false},
                                                                           {11, false},
                                                                           {950, false},
                                                                           {959, false}}) {
        auto imageB = solidFrame(960, 30, 128);
        setGrey(*imageB, column, 0, 255);
        setGrey(*imageA, column, 0, 0);
        RecordingDiagnostics log;
        EXPECT_EQ(detectFrozenHeaderHeight(imageA->view(), imageB->view(), log), sampled ? 9 : 10)
            << "column " << column;
        // imageA is shared by all cases, so the pixel must go back to grey. Left black, columns 0,
        // 12 and 948 would give row 0 a mean of 3 x 3 x 128 / 240 = 4.8, and the unsampled cases
        // would return 9.
        setGrey(*imageA, column, 0, 128);
    }
}

TEST(FrozenHeader, EmptyFrameGivesZeroWithoutALine) {
    auto image = solidFrame(100, 100, 0);
    // Only the width is zero; the pixels, height and stride are real. The view is passed once as
    // the first and once as the second argument, since either one being empty must end the call
    // before it logs.
    const ImageView empty{image->pixels(), 0, 100, image->strideBytes()};
    RecordingDiagnostics log;
    EXPECT_EQ(detectFrozenHeaderHeight(empty, image->view(), log), 0);
    EXPECT_EQ(detectScrollbarWidth(image->view(), empty, log), 0);
    EXPECT_EQ(log.text(), "");
}

struct ScrollbarCase {
    const char* name;
    int width;
    int height;
    int firstChangedColumn; // columns from here to the right edge differ at every row
    int difference;
    int expected;
};

class ScrollbarColumns : public ::testing::TestWithParam<ScrollbarCase> {};

TEST_P(ScrollbarColumns, CountsChangedColumnsFromTheRightEdge) {
    const ScrollbarCase& c = GetParam();
    auto imageA = solidFrame(c.width, c.height, 0);
    auto imageB = solidFrame(c.width, c.height, 0);
    for (int y = 0; y < c.height; ++y) {
        for (int x = c.firstChangedColumn; x < c.width; ++x) {
            setGrey(*imageB, x, y, static_cast<std::uint8_t>(c.difference));
        }
    }
    RecordingDiagnostics log;
    EXPECT_EQ(detectScrollbarWidth(imageA->view(), imageB->view(), log), c.expected);
    // A width of zero leaves the log empty, whereas the header detector logs its zero.
    EXPECT_EQ(log.text(), c.expected > 0 ? scrollbarLine(c.expected) : "");
}

// The scan covers at most 40 columns and at most a tenth of the width: 960 / 10 = 96 is cut to 40
// although 60 columns changed, 200 / 10 = 20 applies as it stands, and 9 / 10 is 0. A mean of 16
// counts a column, while 15 ends the scan.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollbarColumns,
    ::testing::Values(ScrollbarCase{"twelveColumns", 400, 100, 388, 100, 12},
                      ScrollbarCase{"atMostFortyOf960", 960, 100, 900, 100, 40},
                      ScrollbarCase{"atMostATenthOfTheWidth", 200, 100, 0, 100, 20},
                      ScrollbarCase{"meanOfFifteenStops", 400, 100, 380, 15, 0},
                      ScrollbarCase{"meanOfSixteenCounts", 400, 100, 380, 16, 20},
                      ScrollbarCase{"narrowerThanTenGivesZero", 9, 100, 0, 255, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scrollbar, IdenticalFramesGiveZeroWithoutALine) {
    auto image = textPage(300, 200, 2);
    RecordingDiagnostics log;
    EXPECT_EQ(detectScrollbarWidth(image->view(), image->view(), log), 0);
    EXPECT_EQ(log.text(), "");
}

TEST(Scrollbar, SamplesThirtyRowsSpreadDownTheFrame) {
    // 60 rows: samples at rows 0, 2, ..., 58. Changes on odd rows only are never seen.
    auto imageA = solidFrame(100, 60, 0);
    auto oddRows = solidFrame(100, 60, 0);
    auto evenRows = solidFrame(100, 60, 0);
    // Column 99 is the rightmost, where the scan starts. Column 98 is equal in all three frames,
    // which ends the count at 1 when the change is seen.
    for (int y = 0; y < 60; ++y) {
        setGrey(y % 2 ? *oddRows : *evenRows, 99, y, 200);
    }
    RecordingDiagnostics log;
    EXPECT_EQ(detectScrollbarWidth(imageA->view(), oddRows->view(), log), 0);
    EXPECT_EQ(detectScrollbarWidth(imageA->view(), evenRows->view(), log), 1);
}

TEST(Scrollbar, RowsOfAShortFrameCountOncePerSample) {
    // 10 rows: every row is sampled three times, so one changed row weighs three samples:
    // 3 x 3 x 255 / 90 = 25.5 counts, while a single sample would give 8.5 and stop.
    auto imageA = solidFrame(100, 10, 0);
    auto imageB = solidFrame(100, 10, 0);
    setGrey(*imageB, 99, 0, 255);
    RecordingDiagnostics log;
    EXPECT_EQ(detectScrollbarWidth(imageA->view(), imageB->view(), log), 1);
}

// Row 0 already differs too much, so the header scan ends at once, while the scrollbar scan runs
// into its cap of 40, below 500 / 10 = 50.
TEST(FrozenRegions, FramesDifferingEverywhere) {
    auto imageA = solidFrame(500, 300, 0);
    auto imageB = solidFrame(500, 300, 200);
    RecordingDiagnostics log;
    EXPECT_EQ(detectFrozenHeaderHeight(imageA->view(), imageB->view(), log), 0);
    EXPECT_EQ(detectScrollbarWidth(imageA->view(), imageB->view(), log), 40);
    EXPECT_EQ(log.text(), headerLine(0) + scrollbarLine(40));
}

TEST(FrozenRegions, LargerFrameIsStretchedToTheCommonSizeNotCropped) {
    // The larger frame is the smaller one at twice the size: stretched back it is identical.
    // Cropped instead, its top-left quarter would differ from the smaller frame.
    auto small = textPage(120, 90, 3);
    auto large = enlarged(*small, 2);
    RecordingDiagnostics log;
    // 90 / 3 = 30 comes from the common height; the 180 rows of the larger frame would give 60.
    EXPECT_EQ(detectFrozenHeaderHeight(small->view(), large->view(), log), 30);
    EXPECT_EQ(detectScrollbarWidth(large->view(), small->view(), log), 0);
    EXPECT_EQ(log.text(), headerLine(30));
}

TEST(FrozenRegions, ResultsDoNotDependOnTheOrderOfTheFrames) {
    auto page = textPage(320, 900, 4);
    auto header = solidFrame(320, 240, 255);
    auto withBar = textPage(320, 240, 5);
    // The second pair differs in height (240 and 200 rows) and the fourth in width (320 and 640
    // columns), so stretching is tried with the larger frame on either side.
    const std::vector<std::pair<std::shared_ptr<Image>, std::shared_ptr<Image>>> pairs = {
        {testing::viewOf(*page, 0, 240), testing::viewOf(*page, 37, 240)},
        {testing::viewOf(*page, 100, 240), testing::viewOf(*page, 100, 200)},
        {header, withBar},
        {testing::viewOf(*page, 300, 240), enlarged(*testing::viewOf(*page, 0, 120), 2)},
    };
    for (const auto& [a, b] : pairs) {
        // With one log per direction it does not matter which argument of EXPECT_EQ is evaluated
        // first.
        RecordingDiagnostics forward;
        RecordingDiagnostics backward;
        EXPECT_EQ(detectFrozenHeaderHeight(a->view(), b->view(), forward),
                  detectFrozenHeaderHeight(b->view(), a->view(), backward));
        EXPECT_EQ(detectScrollbarWidth(a->view(), b->view(), forward),
                  detectScrollbarWidth(b->view(), a->view(), backward));
        EXPECT_EQ(forward.text(), backward.text());
    }
}

} // namespace
} // namespace zentu::analysis
