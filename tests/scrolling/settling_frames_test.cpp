// What keeps the wait for rest going: a frame that sweeps over the one before (a scroll), not
// one that changed a corner (a spinner, a ticker, a caret).

#include "scrolling/settling_frames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace zentu {
namespace {

constexpr int frameWidth = 200;
constexpr int frameHeight = 400;

// Rows of varying grey, different in every row, as a page of text differs from row to row.
std::shared_ptr<Image> stripes(int width, int height, int firstRow) {
    auto image = Image::allocate(width, height);
    for (int y = 0; y < height; ++y) {
        std::memset(image->mutableRow(y), (y + firstRow) * 37 % 251, image->strideBytes());
    }
    return image;
}

// The frame with rows [top, top + rows) painted over.
std::shared_ptr<Image> withBlock(const Image& frame, int top, int rows) {
    auto changed = stripes(frame.width(), frame.height(), 0);
    std::memcpy(changed->mutablePixels(), frame.pixels(), frame.strideBytes() * frame.height());
    for (int y = top; y < top + rows; ++y) {
        std::memset(changed->mutableRow(y) + 40, 7, 40);
    }
    return changed;
}

TEST(SweepingFrames, AScrollSweepsALocalChangeDoesNot) {
    const auto frame = stripes(frameWidth, frameHeight, 0);
    struct Case {
        const char* name;
        ImageRef after;
        bool sweeping;
    };
    for (const Case& c : {
             Case{"sameFrame", stripes(frameWidth, frameHeight, 0), false},
             Case{"scrolledByThreeRows", stripes(frameWidth, frameHeight, 3), true},
             // A spinner or a ticker: a tenth of the rows.
             Case{"spinnerOfATenth", withBlock(*frame, 100, 40), false},
             // A picture fading in over a sixth of the rows is waited for.
             Case{"pictureOfASixth", withBlock(*frame, 100, 67), true},
             Case{"otherSize", stripes(frameWidth, frameHeight - 1, 0), true},
         }) {
        EXPECT_EQ(isSweepingFrame(frame, c.after), c.sweeping) << c.name;
    }
    EXPECT_TRUE(isSweepingFrame(nullptr, frame)) << "the first frame";
}

} // namespace
} // namespace zentu
