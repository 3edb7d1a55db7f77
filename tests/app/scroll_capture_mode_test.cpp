/*
 * Checks the steps from user input to a scroll capture request: parsing a region, finding the
 * display it belongs to, taking the window under the pointer when there is one, and reading the
 * related options. Regions and windows use desktop-wide coordinates, while a request is relative
 * to its display. The display and pointer tests start from the same two-display layout.
 */
#include "app/process_options.h"
#include "app/scroll_capture_mode.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

// An empty `expected` marks text the parser must refuse.
struct RegionCase {
    const char* text;
    std::optional<Rect> expected;
};

class RegionSyntax : public testing::TestWithParam<RegionCase> {};

TEST_P(RegionSyntax, ParsesWindowListGeometry) {
    EXPECT_EQ(parseRegion(GetParam().text), GetParam().expected) << GetParam().text;
}

// The text gives the size first but Rect takes the offset first, so "800x600+10+20" becomes {10,
// 20, 800, 600}. A negative offset may be written "+-10" or "-10". Zero or negative sizes, missing
// offsets and a trailing space are refused rather than repaired.
INSTANTIATE_TEST_SUITE_P(
    Table, RegionSyntax,
    testing::Values(RegionCase{"800x600+10+20", Rect{10, 20, 800, 600}},
                    RegionCase{"800x600+-10+-20", Rect{-10, -20, 800, 600}},
                    RegionCase{"800x600-10-20", Rect{-10, -20, 800, 600}},
                    RegionCase{"800x600", std::nullopt}, RegionCase{"800x600+10", std::nullopt},
                    RegionCase{"0x600+0+0", std::nullopt}, RegionCase{"800x0+0+0", std::nullopt},
                    RegionCase{"-800x600+0+0", std::nullopt},
                    RegionCase{"800x600+0+0 ", std::nullopt},
                    RegionCase{"800X600+0+0", std::nullopt},
                    RegionCase{"99999999999x600+0+0", std::nullopt}, RegionCase{"", std::nullopt}));

// The displays touch at x = 1920 and the desktop ends at x = 3200, so the right display's local x
// is the desktop x minus 1920.
ShareableContent twoDisplays() {
    ShareableContent content;
    content.displays = {Display{7, "left", 0, 0, 0, 1920, 1080, true},
                        Display{9, "right", 0, 1920, 0, 1280, 1024, false}};
    return content;
}

TEST(ScrollRegion, DisplayHoldingTheCentreAndItsOwnCoordinates) {
    const ShareableContent content = twoDisplays();
    // Mostly on the right display: its centre (2100, 300) is there.
    auto request = requestForRegion(content, Rect{1800, 100, 600, 400}, 12);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->displayId, 9u);
    // 1800 - 1920 = -120: the part hanging over the left display is kept as a negative offset, not
    // clipped.
    EXPECT_EQ(request->x, -120);
    EXPECT_EQ(request->y, 100);
    EXPECT_EQ(request->w, 600);
    EXPECT_EQ(request->h, 400);
    EXPECT_EQ(request->maxSteps, 12);
    // The centre (4050, 50) lies past the desktop's right end at 3200, so no display holds it and
    // there is no request.
    EXPECT_FALSE(requestForRegion(content, Rect{4000, 0, 100, 100}, 12));
}

TEST(ScrollRegion, WindowUnderThePointerIsTheFrontmostOfAnotherApplication) {
    ShareableContent content = twoDisplays();
    const Application editor{"Editor", "editor"};
    const Application host{"Zentu", "com.zentu.app"};
    // Back to front.
    content.windows = {Window{1, 0, editor, "back", 0, 0, 1000, 800, 0, true},
                       Window{2, 0, editor, "front", 100, 100, 500, 400, 0, true},
                       Window{3, 0, host, "host", 0, 0, 800, 800, 0, true},
                       Window{4, 0, editor, "hidden", 0, 0, 1900, 1000, 0, false}};
    // All four windows contain (200, 200). The hidden one and the host's own are passed over,
    // which leaves "front" above "back".
    EXPECT_EQ(regionUnderPointer(content, PointerPosition{0, 200, 200}).value(),
              (Rect{100, 100, 500, 400}));
    // "front" ends at x = 600 and the host window at x = 800, so "back" is the only eligible
    // window here.
    EXPECT_EQ(regionUnderPointer(content, PointerPosition{0, 900, 700}).value(),
              (Rect{0, 0, 1000, 800}));
    const std::string askForRegion =
        "cannot tell which window is under the pointer; give --region WxH+X+Y";
    // Only the hidden window covers (1500, 900), so this fails just as an unknown pointer position
    // does.
    EXPECT_EQ(
        regionUnderPointer(content, PointerPosition{0, 1500, 900}).error().localizedDescription(),
        askForRegion);
    EXPECT_EQ(regionUnderPointer(content, std::nullopt).error().localizedDescription(),
              askForRegion);
}

TEST(ScrollCaptureOptions, ModeRegionAndSteps) {
    const OptionScan scan = scanOptions(
        {"zentu-capture", "--scroll-capture", "--region", "10x20+1+2", "--max-steps", "7"}, 1);
    EXPECT_TRUE(scan.options.isScrollCaptureMode);
    // The scan keeps the region as raw text; turning it into a Rect is parseRegion's work.
    EXPECT_EQ(scan.options.scrollRegion, "10x20+1+2");
    EXPECT_EQ(scan.options.scrollMaxSteps, 7);
    // A step count that is not a number stays empty, and `--max-steps` alone does not switch the
    // mode on.
    const OptionScan bad = scanOptions({"zentu-capture", "--max-steps", "seven"}, 1);
    EXPECT_FALSE(bad.options.isScrollCaptureMode);
    EXPECT_FALSE(bad.options.scrollMaxSteps);
}

} // namespace
} // namespace zentu
