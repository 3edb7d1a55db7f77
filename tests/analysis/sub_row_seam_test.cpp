#include "analysis/seam_search.h"
#include "analysis/sub_row_seam.h"
#include "tests/analysis/synthetic_frames.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zentu::analysis {
namespace {

constexpr int frameWidth = 360;
constexpr int frameHeight = 260;
const ContentArea wholeFrame{0, frameHeight, frameWidth};

// What an output at 1.5 shows of a page drawn at scale 2 from buffer row `offset` on: each output
// row samples the buffer at 4/3 of its position, between two buffer rows, as a compositor's
// linear filter does.
std::shared_ptr<Image> resampledFrame(const Image& page, int offset) {
    std::shared_ptr<Image> frame = Image::allocate(frameWidth, frameHeight);
    for (int row = 0; row < frameHeight; ++row) {
        const double at = (row + 0.5) * 4.0 / 3.0 - 0.5 + offset;
        const int upper = static_cast<int>(std::floor(at));
        const double weight = at - upper;
        const std::uint8_t* a = page.view().row(upper);
        const std::uint8_t* b = page.view().row(upper + 1);
        std::uint8_t* out =
            frame->mutablePixels() + static_cast<std::size_t>(row) * frame->strideBytes();
        for (int i = 0; i < frameWidth * 4; ++i) {
            out[i] = static_cast<std::uint8_t>(std::lround(a[i] * (1 - weight) + b[i] * weight));
        }
    }
    return frame;
}

// foot's 99 buffer rows a click are 74.25 output rows; 101 are 75.75; 96 are 72 exactly.
TEST(SubRowSeam, FindsAMoveOfPartOfARowToTheNearestWholeShift) {
    const struct {
        int bufferRows;
        int nearestShift;
        bool exactSeamToo;
    } cases[] = {{99, 74, false}, {101, 76, false}, {96, 72, true}, {197, 148, false}};
    const auto page = testing::textPage(frameWidth, 2000, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bufferRows);
        const auto earlier = resampledFrame(*page, 400);
        const auto later = resampledFrame(*page, 400 + c.bufferRows);
        const Seam between =
            findSubRowSeam(earlier->view(), later->view(), wholeFrame, c.nearestShift - 1);
        EXPECT_TRUE(between.verified) << between.fit.equalFraction;
        EXPECT_EQ(between.fit.shift, c.nearestShift);
        const int candidates[] = {c.nearestShift};
        const Seam exact = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
        EXPECT_EQ(exact.verified, c.exactSeamToo) << exact.fit.equalFraction;
    }
}

// A flat overlap lies between any two shifts: it pins down none. Frames of another page, or a
// move far from where the search looks, fit nowhere.
TEST(SubRowSeam, FlatOrUnrelatedFramesAreNotVerified) {
    const auto page = testing::textPage(frameWidth, 2000, 21);
    const auto other = testing::textPage(frameWidth, 2000, 57);
    const auto flat = testing::solidFrame(frameWidth, frameHeight, 240);
    const auto earlier = resampledFrame(*page, 400);
    EXPECT_FALSE(findSubRowSeam(flat->view(), flat->view(), wholeFrame, 74).verified);
    EXPECT_FALSE(
        findSubRowSeam(earlier->view(), resampledFrame(*other, 499)->view(), wholeFrame, 74)
            .verified);
    EXPECT_FALSE(
        findSubRowSeam(earlier->view(), resampledFrame(*page, 400 + 180)->view(), wholeFrame, 74)
            .verified);
}

} // namespace
} // namespace zentu::analysis
