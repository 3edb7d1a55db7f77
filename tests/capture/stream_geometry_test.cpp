/*
 * Checks how a requested source rectangle becomes a captured frame, in three stages. Settings that
 * no frame could satisfy must be refused when a stream is created. The planners then turn accepted
 * settings into a source rectangle, the part of it that can be grabbed and the place of that part
 * in the output. The composer scales a grabbed image into that place and leaves the other pixels
 * black. The planner tests are tables of worked cases, while the composer tests fill in a geometry
 * by hand and so do not depend on the planner.
 */
#include "capture/common/frame_composer.h"
#include "capture/common/stream_geometry.h"
#include "capture/common/threaded_live_stream.h"
#include "tests/support/stream_settings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zentu {
namespace {

using zentu::test::streamSettings;

// The two displays stand side by side and share the edge x = 1000, so a rectangle crossing that
// edge shows whether clipping stops at the chosen display.
const Display leftDisplay{1, "left", 0, 0, 0, 1000, 800, true};
const Display rightDisplay{2, "right", 0, 1000, 0, 1000, 800, false};

// The message is only a part of the expected error text, so the not-a-number and infinity rows
// need not fix how such values are printed.
struct RefusedCase {
    const char* what;
    double x, y, w, h;
    std::int64_t width, height;
    const char* message;
};

TEST(StreamSettingsTest, RefusesSizesNoFrameCanHave) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RefusedCase cases[] = {
        {"zero output width", 0, 0, 100, 100, 0, 600, "invalid output size 0x600"},
        {"negative output height", 0, 0, 100, 100, 800, -1, "invalid output size 800x-1"},
        {"output wider than any image", 0, 0, 100, 100, 16385, 10, "invalid output size 16385x10"},
        {"zero source width", 0, 0, 0, 100, 800, 600, "invalid source rectangle 0x100 at 0,0"},
        {"negative source height", 0, 0, 100, -5, 800, 600,
         "invalid source rectangle 100x-5 at 0,0"},
        {"source width not a number", 0, 0, nan, 100, 800, 600, "invalid source rectangle"},
        {"infinite source origin", inf, 0, 100, 100, 800, 600, "invalid source rectangle"},
    };
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.what);
        const StreamSettings settings = streamSettings(leftDisplay, refused.x, refused.y, refused.w,
                                                       refused.h, refused.width, refused.height);
        // The loop passed here reports no error, so a failure has to come from the settings
        // themselves.
        const Result<std::shared_ptr<LiveStream>> stream = createThreadedLiveStream(
            settings, nullptr,
            [](const std::stop_token&, StreamState&, const WakeSignal&) -> std::optional<Error> {
                return std::nullopt;
            });
        ASSERT_FALSE(stream.ok());
        EXPECT_NE(stream.error().localizedDescription().find(refused.message), std::string::npos)
            << stream.error().localizedDescription();
    }
}

// The source is the rounded rectangle before clipping, in root coordinates; grabbed is what
// remains after clipping, empty when nothing does; placement is where that remainder lands in the
// output, in output pixels.
struct GeometryCase {
    const char* what;
    Display display;
    double x, y, w, h;
    std::int64_t width, height;
    Rect source;
    std::optional<Rect> grabbed;
    Rect placement;
};

// Edges are rounded, not sizes: 10.4 goes to 10 and 10.4 + 100.2 = 110.6 to 111, which makes the
// width 101. The sliver from 5.2 to 5.3 rounds to no width at all and is widened to 1. For the
// part left of the display, 200 source pixels fill 400, a factor of 2, so the 100 missing columns
// push the placement to x = 200. In the huge case the display's 1000 pixels would cover far less
// than one output pixel, and nothing is grabbed.
TEST(StreamGeometryTest, RoundsClipsAndPlaces) {
    const GeometryCase cases[] = {
        {"inside the display, same size",
         leftDisplay,
         10,
         20,
         300,
         200,
         300,
         200,
         {10, 20, 300, 200},
         Rect{10, 20, 300, 200},
         {0, 0, 300, 200}},
        {"display offset is added",
         rightDisplay,
         10,
         20,
         300,
         200,
         150,
         100,
         {1010, 20, 300, 200},
         Rect{1010, 20, 300, 200},
         {0, 0, 150, 100}},
        {"fractional edges go to the nearest pixel",
         leftDisplay,
         10.4,
         20.6,
         100.2,
         50.5,
         101,
         50,
         {10, 21, 101, 50},
         Rect{10, 21, 101, 50},
         {0, 0, 101, 50}},
        {"a sliver still takes a pixel",
         leftDisplay,
         5.2,
         5,
         0.1,
         10,
         4,
         10,
         {5, 5, 1, 10},
         Rect{5, 5, 1, 10},
         {0, 0, 4, 10}},
        {"left part outside the display is black",
         leftDisplay,
         -100,
         0,
         200,
         100,
         400,
         200,
         {-100, 0, 200, 100},
         Rect{0, 0, 100, 100},
         {200, 0, 200, 200}},
        {"the neighbour display is not taken",
         rightDisplay,
         -100,
         700,
         200,
         200,
         200,
         200,
         {900, 700, 200, 200},
         Rect{1000, 700, 100, 100},
         {100, 0, 100, 100}},
        {"wholly outside the display",
         leftDisplay,
         2000,
         0,
         100,
         100,
         100,
         100,
         {2000, 0, 100, 100},
         std::nullopt,
         {}},
        {"a monitor reaching beyond the root is cut at the root",
         Display{3, "m", 0, 0, 0, 3000, 800},
         1500,
         0,
         1000,
         100,
         100,
         10,
         {1500, 0, 1000, 100},
         Rect{1500, 0, 500, 100},
         {0, 0, 50, 10}},
        {"huge coordinates clamp instead of overflowing",
         leftDisplay,
         -1e300,
         -1e300,
         2e300,
         2e300,
         100,
         100,
         {-1000000000000, -1000000000000, 2000000000000, 2000000000000},
         std::nullopt,
         {}},
    };
    for (const GeometryCase& example : cases) {
        SCOPED_TRACE(example.what);
        // The root is 2000x800, just the two displays together. The 3000 wide monitor is therefore
        // cut at 2000: of the source 1500 to 2500 only 500 pixels remain, which at one tenth scale
        // take 50 output pixels.
        const StreamGeometry geometry =
            planStreamGeometry(streamSettings(example.display, example.x, example.y, example.w,
                                              example.h, example.width, example.height),
                               2000, 800);
        EXPECT_EQ(geometry.source, example.source);
        EXPECT_EQ(geometry.grabbed, example.grabbed);
        // With nothing grabbed the placement has no meaning, and the empty one in those rows is
        // only a filler.
        if (example.grabbed) {
            EXPECT_EQ(geometry.placement, example.placement);
        }
        // Clipping never shrinks the output: it keeps the requested size even when nothing is
        // grabbed.
        EXPECT_EQ(geometry.outputWidth, example.width);
        EXPECT_EQ(geometry.outputHeight, example.height);
    }
}

TEST(StreamGeometryTest, DisplayLocalPlansKeepTheRectangleInTheDisplaysOwnPixels) {
    // On the right display (origin 1000,0), a rectangle 10,20 of its own pixels, and one that
    // runs past its right edge: both stay in display pixels, the second clipped to the display.
    const StreamGeometry inside =
        planDisplayLocalGeometry(streamSettings(rightDisplay, 10, 20, 300, 200, 300, 200));
    EXPECT_EQ(inside.source, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(inside.grabbed, (Rect{10, 20, 300, 200}));
    const StreamGeometry pastTheEdge =
        planDisplayLocalGeometry(streamSettings(rightDisplay, 900, 0, 200, 100, 200, 100));
    // 900 + 200 ends at 1100, past the display's own width of 1000, so 100 columns remain; at a
    // scale of one they fill the left half of the output.
    EXPECT_EQ(pastTheEdge.grabbed, (Rect{900, 0, 100, 100}));
    EXPECT_EQ(pastTheEdge.placement, (Rect{0, 0, 100, 100}));
}

// The pixel at (x, y) as 0xRRGGBB.
std::uint32_t rgbAt(const Image& image, int x, int y) {
    const std::uint8_t* pixel = image.view().row(y) + static_cast<std::size_t>(x) * bytesPerPixel;
    // The bytes lie in memory as blue, green, red, so index 2 goes to the top. The fourth byte is
    // left out of the comparison.
    return (std::uint32_t{pixel[2]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[0];
}

std::shared_ptr<Image> solidImage(int width, int height, std::uint32_t rgb) {
    std::shared_ptr<Image> image = Image::allocate(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = image->mutableRow(y) + static_cast<std::size_t>(x) * 4;
            pixel[0] = rgb & 0xff;
            pixel[1] = (rgb >> 8) & 0xff;
            pixel[2] = (rgb >> 16) & 0xff;
            pixel[3] = 0;
        }
    }
    return image;
}

// A grab of one colour keeps that colour under any averaging, so the 4x4 to 2x2 shrink can be
// compared exactly. Only columns 4 and 5 of rows 2 and 3 may be coloured.
TEST(FrameComposerTest, ScalesTheGrabIntoPlaceAndBlackensTheRest) {
    StreamGeometry geometry;
    geometry.outputWidth = 8;
    geometry.outputHeight = 6;
    geometry.grabbed = Rect{0, 0, 4, 4};
    geometry.placement = Rect{4, 2, 2, 2};
    const std::shared_ptr<Image> grab = solidImage(4, 4, 0x3366cc);

    const Result<std::shared_ptr<Image>> frame = composeFrame(grab->view(), geometry);
    ASSERT_TRUE(frame.ok());
    ASSERT_EQ((*frame)->width(), 8);
    ASSERT_EQ((*frame)->height(), 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool placed = x >= 4 && x < 6 && y >= 2 && y < 4;
            EXPECT_EQ(rgbAt(**frame, x, y), placed ? 0x3366ccu : 0u) << x << "," << y;
        }
    }
}

TEST(FrameComposerTest, NothingGrabbedIsAllBlackAndEveryFrameIsNew) {
    StreamGeometry geometry;
    geometry.outputWidth = 3;
    geometry.outputHeight = 2;
    const Result<std::shared_ptr<Image>> first = composeFrame(std::nullopt, geometry);
    const Result<std::shared_ptr<Image>> second = composeFrame(std::nullopt, geometry);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    // Both results are still held here, so equal addresses could only mean that one image was
    // handed out twice.
    EXPECT_NE(first->get(), second->get());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(rgbAt(**first, x, y), 0u);
        }
    }
}

} // namespace
} // namespace zentu
