/*
 * Tests how the shift between two frames of a scrolled page is found and when it counts as
 * verified. The tests cut an earlier and a later frame from synthetic pages at known rows, so the
 * true shift is the difference of the two. Candidate shifts come from the band search, the
 * exhaustive search or a fixed list, and findSeam picks among them. Some cases must end
 * unverified: a wrong guess, a blank overlap and content that changed in place.
 */
#include "analysis/seam_search.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::solidFrame;
using testing::textPage;
using testing::viewOf;

constexpr int frameWidth = 360;
constexpr int frameHeight = 260;
// The ends are exclusive: rows 0 to 259 and columns 0 to 359.
const ContentArea wholeFrame{0, frameHeight, frameWidth};

struct SeamCase {
    const char* name;
    int shift;
    // Adds the true shift to the candidates by hand, for moves the band search is not expected to
    // find.
    bool withExpectedShift;
};

class SeamOfShifts : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamOfShifts, FindsAndVerifiesTheTrueShift) {
    const SeamCase& c = GetParam();
    const auto page = textPage(frameWidth, 2000, 21);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 300 + c.shift, frameHeight);
    std::vector<int> candidates = bandShiftCandidates(earlier->view(), later->view(), wholeFrame);
    if (c.withExpectedShift) {
        candidates.push_back(c.shift);
    }
    // Standing still is a candidate in each case, so a real move has to beat it, and "noMove" does
    // not depend on the band search proposing 0.
    candidates.push_back(0);
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, c.shift);
    // Both frames are cut from one page, so at the true shift the shared rows are identical and
    // the fit is exact.
    EXPECT_DOUBLE_EQ(seam.fit.equalFraction, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, SeamOfShifts,
                         ::testing::Values(SeamCase{"noMove", 0, false},
                                           SeamCase{"oneRow", 1, false},
                                           SeamCase{"withinOneBand", 37, false},
                                           SeamCase{"twoBands", 110, false},
                                           // 70% of the height: beyond what same-place bands
                                           // share; the expected shift finds it.
                                           SeamCase{"seventyPercent", 182, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Seam, ToleratesAntiAliasingNoise) {
    const auto page = textPage(frameWidth, 1000, 4);
    const auto earlier = viewOf(*page, 100, frameHeight);
    // Only this frame is nudged. Noise in both could add up to twice the tolerance.
    auto later = viewOf(*page, 140, frameHeight);
    // Every colour byte off by up to pixelTolerance, as a re-rasterised glyph edge may be.
    for (int y = 0; y < frameHeight; ++y) {
        std::uint8_t* row = later->mutableRow(y);
        for (int x = 0; x < frameWidth * 4; ++x) {
            const int nudge = (x + y) % 3 == 0 ? pixelTolerance : -pixelTolerance;
            // Without the clamp a white 255 nudged upwards would wrap to a small value, far
            // outside the tolerance.
            row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + nudge, 0, 255));
        }
    }
    const int candidates[] = {40};
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, 40);
}

TEST(Seam, WrongGuessIsNotVerified) {
    const auto page = textPage(frameWidth, 1000, 6);
    const auto earlier = viewOf(*page, 100, frameHeight);
    const auto later = viewOf(*page, 160, frameHeight);
    // The true shift is 60, so the only candidate is 30 rows off. findSeam still reports its fit,
    // and callers have to look at verified.
    const int candidates[] = {90};
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_FALSE(seam.verified);
    EXPECT_LT(seam.fit.equalFraction, verifiedEqualFraction);
}

// Two blank frames agree fully at 0 and at 30 alike, so a perfect equalFraction alone must not
// verify a seam.
TEST(Seam, BlankOverlapPinsNothingDown) {
    const auto earlier = solidFrame(frameWidth, frameHeight, 250);
    const auto later = solidFrame(frameWidth, frameHeight, 250);
    const int candidates[] = {0, 30};
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_FALSE(seam.verified);
    EXPECT_DOUBLE_EQ(seam.fit.equalFraction, 1.0);
}

// The two frames show different pages at the same position, as when a window redraws without
// scrolling. No candidate, 0 included, may pass for a seam.
TEST(Seam, ContentChangedInPlaceIsNotVerified) {
    const auto earlier = viewOf(*textPage(frameWidth, 600, 1), 0, frameHeight);
    const auto later = viewOf(*textPage(frameWidth, 600, 2), 0, frameHeight);
    std::vector<int> candidates = bandShiftCandidates(earlier->view(), later->view(), wholeFrame);
    candidates.push_back(0);
    EXPECT_FALSE(findSeam(earlier->view(), later->view(), wholeFrame, candidates).verified);
}

TEST(Seam, FitCountsOnlyTheContentArea) {
    const auto page = textPage(frameWidth, 1000, 8);
    const auto earlier = viewOf(*page, 100, frameHeight);
    auto later = viewOf(*page, 150, frameHeight);
    // Whatever lies outside the area (a footer, a scrollbar) does not count.
    for (int y = frameHeight - 10; y < frameHeight; ++y) {
        testing::fillRow(*later, y, 0);
    }
    for (int y = 0; y < frameHeight; ++y) {
        testing::setGrey(*later, frameWidth - 1, y, 0);
    }
    // Leaves out exactly the ten rows and the one column darkened above, as its ends are
    // exclusive.
    const ContentArea area{0, frameHeight - 10, frameWidth - 1};
    EXPECT_DOUBLE_EQ(fitAtShift(earlier->view(), later->view(), area, 50).equalFraction, 1.0);
    // The darkened last column now lies within the 210 rows the frames share at shift 50, so the
    // fit drops below exact.
    EXPECT_LT(fitAtShift(earlier->view(), later->view(), wholeFrame, 50).equalFraction, 1.0);
    // A shift of the whole area height leaves no shared row. The result is then -1, below any real
    // fraction, so it cannot be taken for a poor fit.
    EXPECT_DOUBLE_EQ(fitAtShift(earlier->view(), later->view(), area, area.height()).equalFraction,
                     -1.0);
}

} // namespace
} // namespace zentu::analysis

namespace zentu::analysis {
namespace {

// A listing of one block of lines over and over, each repeat numbered by a mark of its own width
// at the left, as line numbers are: every band of it fits a block further up or down nearly as
// well as where it is.
std::shared_ptr<Image> repeatedListing(int width, int height, int blockRows) {
    const auto block = testing::textPage(width, blockRows, 71);
    auto page = testing::solidFrame(width, height, 255);
    for (int y = 0; y < height; ++y) {
        std::copy_n(block->view().row(y % blockRows), std::size_t{4} * width, page->mutableRow(y));
    }
    // Marks are 4 to 28 columns wide and their widths recur after nine blocks. With blocks of 60
    // rows that is 540 rows, more than a frame's height, so no two marks within one frame are
    // alike.
    for (int repeat = 0; repeat * blockRows < height; ++repeat) {
        // The min keeps the mark of a last, partly shown block inside the page.
        for (int y = repeat * blockRows + 2; y < std::min(height, repeat * blockRows + 12); ++y) {
            for (int x = 0; x < 4 + 3 * (repeat % 9); ++x) {
                testing::setGrey(*page, x, y, 40);
            }
        }
    }
    return page;
}

struct RepeatCase {
    const char* name;
    int shift;
};

class SeamOfRepeatedContent : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(SeamOfRepeatedContent, EveryWellFittingShiftFindsTheTrueOne) {
    const auto page = repeatedListing(frameWidth, 3000, 60);
    const auto earlier = viewOf(*page, 400, frameHeight);
    const auto later = viewOf(*page, 400 + GetParam().shift, frameHeight);
    const std::vector<int> candidates =
        exhaustiveShiftCandidates(earlier->view(), later->view(), wholeFrame, frameHeight - 16);
    // Repeats make many shifts fit nearly as well, yet the list has to stay within its limit and
    // still hold the true shift for findSeam to choose.
    EXPECT_LE(candidates.size(), maxExhaustiveCandidates);
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, GetParam().shift);
}

// At 60 the frames differ only in the marks, so those alone tell the move from standing still. 187
// is three blocks and 7 rows: the lines also match at 7, 67 and 127, and just 73 rows are shared
// at the true shift.
INSTANTIATE_TEST_SUITE_P(Table, SeamOfRepeatedContent,
                         ::testing::Values(RepeatCase{"lessThanABlock", 23},
                                           RepeatCase{"exactlyABlock", 60},
                                           RepeatCase{"threeBlocksAndABit", 187}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::analysis
