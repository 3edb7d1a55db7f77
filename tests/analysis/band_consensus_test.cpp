/*
 * Checks how two frames are compared to find a vertical shift: the crop that leaves out header
 * rows and scrollbar columns, the split into five bands, and the final offset. Synthetic pages cut
 * at known positions give the expected shift, while flat grey frames give bands that cannot be
 * registered. Several tests compare the log text as well as the result, since -1 stands for more
 * than one kind of failure.
 */
#include "analysis/band_consensus.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::solidFrame;
using testing::textPage;
using testing::viewOf;

// With 100 rows, skipping 90 leaves 10 and is refused, while skipping 89 leaves 11 and passes;
// skipping 150 would leave a negative height.
TEST(CropForComparison, RefusesTenAndAcceptsElevenRowsOrColumns) {
    auto image = solidFrame(100, 100, 0);
    EXPECT_FALSE(cropForComparison(image->view(), 90, 0));
    EXPECT_FALSE(cropForComparison(image->view(), 0, 90));
    EXPECT_FALSE(cropForComparison(image->view(), 150, 0));

    const auto rows = cropForComparison(image->view(), 89, 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->width, 100);
    EXPECT_EQ(rows->height, 11);
    // The crop is a view into the same pixels, beginning at the first row kept.
    EXPECT_EQ(rows->pixels, image->view().row(89));

    const auto columns = cropForComparison(image->view(), 0, 89);
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->width, 11);
    EXPECT_EQ(columns->height, 100);
    // Columns are cut from the right edge, so the start pointer does not move.
    EXPECT_EQ(columns->pixels, image->pixels());
}

// Fits flat bands only, as the count of detailed rows is fixed at 0.
std::string featurelessBand(int first, int last) {
    return diagnosticLine("Vision request failed: band at rows " + std::to_string(first) + "-" +
                          std::to_string(last) +
                          " has too little texture to register (0 rows with vertical detail)");
}

// 149 rows less a header of 100 leave 49, one short of the minimum, and nothing may be logged.
TEST(DetectOffset, CroppedHeightBelowFiftyGivesMinusOneSilently) {
    auto frame = solidFrame(200, 149, 0);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 100, 0, log), -1);
    EXPECT_EQ(log.text(), "");
}

// Row numbers in the log count from the top of the crop: the first band is 0-9, though it lies at
// rows 100-109 of the frame.
TEST(DetectOffset, FiftyRowsMakeFiveBandsOfTen) {
    auto frame = solidFrame(200, 150, 90);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 100, 0, log), -1);
    EXPECT_EQ(log.text(), featurelessBand(0, 9) + featurelessBand(10, 19) +
                              featurelessBand(20, 29) + featurelessBand(30, 39) +
                              featurelessBand(40, 49) +
                              diagnosticLine("Vision: only 0/5 bands returned results"));
}

// 54 / 5 gives bands of 10 rows with 4 left over, so the fifth covers rows 40-53, 14 in all.
TEST(DetectOffset, LastBandTakesTheRemainder) {
    auto frame = solidFrame(200, 54, 90);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 0, 0, log), -1);
    EXPECT_NE(log.text().find(featurelessBand(30, 39) + featurelessBand(40, 53)),
              std::string::npos);
}

TEST(DetectOffset, TooSmallCropGivesMinusOneSilently) {
    auto frame = textPage(200, 300, 1);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 290, 0, log), -1);
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 0, 190, log), -1);
    EXPECT_EQ(log.text(), "");
}

TEST(DetectOffset, IdenticalFramesGiveZero) {
    auto frame = textPage(300, 400, 2);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(frame->view(), frame->view(), 0, 0, log), 0);
    EXPECT_EQ(log.text(), diagnosticLine("Vision offset: 0px (consensus 5/5)"));
}

// Frames of 400 rows (bands of 80) cut from one page at known shifts, either way.
class KnownShift : public ::testing::TestWithParam<int> {};

TEST_P(KnownShift, IsMeasuredExactlyUpToTheBandHeight) {
    const int shift = GetParam();
    auto page = textPage(320, 1000, 7);
    auto upper = viewOf(*page, 200, 400);
    auto lower = viewOf(*page, 200 + shift, 400);
    RecordingDiagnostics log;
    EXPECT_EQ(detectOffsetViaVision(upper->view(), lower->view(), 0, 0, log), shift) << log.text();
    // Swapping the frames reverses the direction, yet the same positive number is expected: the
    // result is a magnitude.
    EXPECT_EQ(detectOffsetViaVision(lower->view(), upper->view(), 0, 0, log), shift) << log.text();
}

// 80 is the band height (400 / 5), the largest shift that must be measured exactly.
INSTANTIATE_TEST_SUITE_P(Shifts, KnownShift, ::testing::Values(0, 1, 3, 17, 39, 41, 60, 79, 80));

TEST(DetectOffset, ShiftsBeyondTheBandHeightAreMeasuredOrRefusedNeverWrong) {
    auto page = textPage(320, 1400, 8);
    for (const int shift : {81, 100, 120, 160, 240, 320}) {
        auto upper = viewOf(*page, 100, 400);
        auto lower = viewOf(*page, 100 + shift, 400);
        RecordingDiagnostics log;
        const int measured = detectOffsetViaVision(upper->view(), lower->view(), 0, 0, log);
        EXPECT_TRUE(measured == -1 || measured == shift) << shift << " -> " << measured;
    }
}

TEST(DetectOffset, HeaderAndScrollbarAreLeftOut) {
    // A frozen header and a scrollbar strip that differs completely between the frames: left out,
    // they do not disturb the measurement of the content between them.
    auto page = textPage(320, 1000, 9);
    auto upper = viewOf(*page, 100, 400);
    auto lower = viewOf(*page, 150, 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (y < 60) {
                testing::setGrey(*upper, x, y, static_cast<std::uint8_t>(x));
                testing::setGrey(*lower, x, y, static_cast<std::uint8_t>(x));
            } else if (x >= 300) {
                testing::setGrey(*upper, x, y, 0);
                testing::setGrey(*lower, x, y, static_cast<std::uint8_t>(y));
            }
        }
    }
    RecordingDiagnostics log;
    // Leaving out 60 rows and 20 columns keeps 340 rows, or bands of 68, which still exceed the
    // shift of 50.
    EXPECT_EQ(detectOffsetViaVision(upper->view(), lower->view(), 60, 20, log), 50) << log.text();
}

} // namespace
} // namespace zentu::analysis
