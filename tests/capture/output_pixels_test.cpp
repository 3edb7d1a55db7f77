#include "capture/common/output_pixels.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// Each edge rounds on its own: a 400x300 window at (100,150) on an output at 1.25 has its top
// edge at row 187.5, drawn from row 188 to row 562 (450 * 1.25 = 562.5, up to 563), 375 rows; a
// rounded origin plus a rounded size, or a truncated one, would start a row early.
TEST(OutputPixels, EachEdgeRoundsToTheNearestOutputPixel) {
    const struct {
        Rect local;
        double scale;
        Rect expected;
    } cases[] = {
        {{100, 150, 400, 300}, 1.25, {125, 188, 500, 375}},
        {{701, 151, 400, 300}, 1.5, {1052, 227, 600, 450}},
        {{701, 151, 401, 301}, 1.5, {1052, 227, 601, 451}},
        {{1, 1, 1, 1}, 1.5, {2, 2, 1, 1}},
        {{0, 0, 1536, 864}, 1.25, {0, 0, 1920, 1080}},
        {{0, 0, 1280, 720}, 1.5, {0, 0, 1920, 1080}},
        {{10, 20, 30, 40}, 2.0, {20, 40, 60, 80}},
        {{10, 20, 30, 40}, 1.0, {10, 20, 30, 40}},
        // A sliver narrower than an output pixel still takes one.
        {{1, 1, 1, 1}, 0.4, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputPixelsOf(c.local, c.scale, c.scale), c.expected)
            << c.local.x << "," << c.local.y << " at " << c.scale;
    }
}

// sway at 2, 1.5 and 1.25 (told 2 at each), GNOME's logical and physical layout modes at 2, X11.
TEST(OutputPixels, InterfaceScaleIsTheLayoutsUnlessTheLayoutIsInOutputPixels) {
    const struct {
        double pixelsPerLayoutPixel;
        int wholeScale;
        double interfaceScale;
    } cases[] = {{2.0, 2, 2.0}, {1.5, 2, 1.5}, {1.25, 2, 1.25}, {1.0, 2, 2.0},
                 {1.0, 3, 3.0}, {1.0, 1, 1.0}, {1.0, 0, 1.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(interfaceScaleOf(c.pixelsPerLayoutPixel, c.wholeScale), c.interfaceScale)
            << c.pixelsPerLayoutPixel << " told " << c.wholeScale;
    }
}

TEST(OutputPixels, WholeScalesAreTheIntegersFromOne) {
    const struct {
        double scale;
        bool whole;
    } cases[] = {{1.0, true},   {2.0, true},  {3.0, true},       {1.5, false},
                 {1.25, false}, {0.5, false}, {2.0000001, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isWholeScale(c.scale), c.whole) << c.scale;
    }
}

} // namespace
} // namespace zentu
