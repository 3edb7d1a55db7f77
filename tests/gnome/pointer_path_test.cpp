/*
 * Checks how a target point is split into an absolute point, which must stay inside the stream's
 * advertised size, and a relative motion that covers the rest. A table pins exact results for
 * different scales, missing sizes and both point spaces, and a sweep then checks the same rule
 * across a whole monitor at several scales.
 */
#include "capture/wayland/portal/pointer_path.h"

#include <gtest/gtest.h>

namespace zentu::portal {
namespace {

// `x` and `y` are the target in layout points. In `path`, the absolute part is in the units of
// `space`, while the relative rest stays in layout points.
struct PathCase {
    const char* what;
    double x, y;
    StreamExtent extent;
    StreamPointSpace space;
    PointerPath path;
};

// mutter in its logical mode at 2: 1280 x 720 advertised, 2560 x 1440 buffers.
constexpr StreamExtent logicalAtTwo{1280, 720, 2560, 1440};

// For x = 930 at scale 2, the stream pixel would be 1860, past the advertised 1280, so the
// absolute part stops at 1279. That is layout point 639.5, leaving 290.5 to move.
const PathCase pathCases[] = {
    {"mutter at 2, the upper left quarter: the stream's pixels",
     300,
     200,
     logicalAtTwo,
     StreamPointSpace::streamPixels,
     {600, 400, 0, 0}},
    {"mutter at 2, right of the middle: the farthest accepted point, then the rest",
     930,
     360,
     logicalAtTwo,
     StreamPointSpace::streamPixels,
     {1279, 719, 290.5, 0.5}},
    {"mutter at 2, the last pixel",
     1279.5,
     719.5,
     logicalAtTwo,
     StreamPointSpace::streamPixels,
     {1279, 719, 640, 360}},
    {"mutter at 1.25, fractional",
     400,
     100,
     {2048, 1152, 2560, 1440},
     StreamPointSpace::streamPixels,
     {500, 125, 0, 0}},
    {"mutter at 1.25, beyond",
     1900,
     100,
     {2048, 1152, 2560, 1440},
     StreamPointSpace::streamPixels,
     {2047, 125, 262.4, 0}},
    {"mutter's physical mode: the layout is the pixels",
     2000,
     1300,
     {2560, 1440, 2560, 1440},
     StreamPointSpace::streamPixels,
     {2000, 1300, 0, 0}},
    {"no buffer read yet and no monitor size: taken as it is",
     930,
     360,
     {1280, 720, std::nullopt, std::nullopt},
     StreamPointSpace::streamPixels,
     {930, 360, 0, 0}},
    {"KWin at 2 takes layout points",
     930,
     360,
     logicalAtTwo,
     StreamPointSpace::layout,
     {930, 360, 0, 0}},
    {"no advertised size: nothing to bound or scale by",
     930,
     360,
     {std::nullopt, std::nullopt, 2560, 1440},
     StreamPointSpace::streamPixels,
     {930, 360, 0, 0}},
};

TEST(PointerPathTo, ReachesThePointAsTheDesktopReadsIt) {
    for (const PathCase& c : pathCases) {
        const PointerPath path = pointerPathTo(c.x, c.y, c.extent, c.space);
        EXPECT_DOUBLE_EQ(path.x, c.path.x) << c.what;
        EXPECT_DOUBLE_EQ(path.y, c.path.y) << c.what;
        // The rest comes out of a division by the scale, as in 1900 - 2047 / 1.25 = 262.4, so it
        // is compared with a tolerance.
        EXPECT_NEAR(path.dx, c.path.dx, 1e-9) << c.what;
        EXPECT_NEAR(path.dy, c.path.dy, 1e-9) << c.what;
    }
}

// Wherever it ends, the absolute point is one the portal accepts and the whole path lands on the
// point as mutter reads it: absolute / scale + relative.
TEST(PointerPathTo, EveryPointOfAScaledMonitorIsReachedWithinTheAdvertisedSize) {
    for (const double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        const StreamExtent extent{1280, 720, 1280 * scale, 720 * scale};
        // The step gives fractional targets and ends at 1275. With y at 719, the vertical part
        // fits at scale 1 and has to be cut short at every larger scale.
        for (double x = 0; x < 1280; x += 37.5) {
            const PointerPath path = pointerPathTo(x, 719, extent, StreamPointSpace::streamPixels);
            EXPECT_GE(path.x, 0) << scale << " " << x;
            EXPECT_LT(path.x, 1280) << scale << " " << x;
            EXPECT_LT(path.y, 720) << scale << " " << x;
            EXPECT_NEAR(path.x / scale + path.dx, x, 1e-9) << scale;
            EXPECT_NEAR(path.y / scale + path.dy, 719, 1e-9) << scale;
        }
    }
}

} // namespace
} // namespace zentu::portal
