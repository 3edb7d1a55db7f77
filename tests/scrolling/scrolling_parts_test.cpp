// The pure parts of a scrolling capture: where the pointer goes, and the record of how the
// capture ended.

#include "scrolling/scroll_capture_record.h"
#include "scrolling/scroll_points.h"
#include "scrolling/wheel_place.h"
#include "scrolling/window_region.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

TEST(ScrollPoints, WheelNearTheRightEdgeHalfwayDown) {
    EXPECT_EQ(wheelPoint({100, 50, 800, 600}), (RootPoint{890, 350}));
    // A narrow region keeps the point inside: a quarter of its width from the edge.
    EXPECT_EQ(wheelPoint({0, 0, 32, 40}), (RootPoint{24, 20}));
}

TEST(ScrollPoints, PointerAwayLeavesTheRegionWhereTheDisplayHasRoom) {
    const Display display{1, "d", 0, 1000, 0, 1280, 1024, true};
    struct Case {
        const char* name;
        Rect region;
        RootPoint away;
    };
    for (const Case& c : {
             Case{"leftOfIt", {1100, 100, 400, 300}, {1092, 250}},
             Case{"aboveWhenAtTheLeftEdge", {1000, 100, 400, 300}, {1200, 92}},
             Case{"belowWhenAtTheTopLeft", {1000, 0, 400, 300}, {1200, 308}},
             Case{"rightWhenOnlyThatIsFree", {1000, 0, 400, 1024}, {1408, 512}},
             Case{"topLeftCornerWhenItCoversTheDisplay", {1000, 0, 1280, 1024}, {1002, 2}},
         }) {
        EXPECT_EQ(pointerAwayPoint(c.region, display), c.away) << c.name;
    }
}

// A window stack back to front: the scrolled window (id 1, over the region 100,50 800x600) and
// what lies over it.
ShareableContent stackOf(std::vector<Window> over) {
    ShareableContent content;
    content.windows.push_back(Window{1, 0, std::nullopt, "page", 100, 50, 800, 600, 0, true});
    for (Window& window : over) {
        content.windows.push_back(std::move(window));
    }
    return content;
}

Window coverAt(std::uint32_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return Window{id, 0, std::nullopt, "cover", x, y, w, h, 0, true};
}

TEST(WheelPlace, MovesOffWhatCoversTheWindowOrSaysNothingShows) {
    const Rect region{100, 50, 800, 600};
    struct Case {
        const char* name;
        std::vector<Window> over;
        std::optional<RootPoint> wheel;
    };
    for (const Case& c : {
             Case{"nothingOver", {}, RootPoint{890, 350}},
             // A window away from the wheel point leaves it where it is.
             Case{"coverElsewhere", {coverAt(2, 100, 50, 300, 200)}, RootPoint{890, 350}},
             // Over the wheel point: a quarter of the way down in the same column.
             Case{"coverOverTheWheelPoint", {coverAt(2, 850, 300, 100, 100)}, RootPoint{890, 200}},
             // Over the whole right column: as far inside the left edge.
             Case{"coverOverTheRightHalf", {coverAt(2, 500, 0, 500, 700)}, RootPoint{110, 350}},
             // A window hidden (not on screen) covers nothing.
             Case{"hiddenCover",
                  {Window{2, 0, std::nullopt, "cover", 0, 0, 1000, 1000, 0, false}},
                  RootPoint{890, 350}},
             Case{"coverOverAll", {coverAt(2, 0, 0, 1280, 1024)}, std::nullopt},
         }) {
        EXPECT_EQ(uncoveredWheelPoint(stackOf(c.over), 0, 1, region), c.wheel) << c.name;
    }
}

TEST(WheelPlace, TheScrolledWindowHoldsTheRegionNotWhatCoversTheWheelPoint) {
    const Rect region{100, 50, 800, 600};
    EXPECT_EQ(scrolledWindow(stackOf({coverAt(2, 850, 300, 100, 100)}), 0, region),
              std::optional<std::uint32_t>(1));
    // A window over the whole region is what the region shows.
    EXPECT_EQ(scrolledWindow(stackOf({coverAt(2, 0, 0, 1280, 1024)}), 0, region),
              std::optional<std::uint32_t>(2));
    // A region no window holds: the window under the wheel point.
    EXPECT_EQ(scrolledWindow(stackOf({}), 0, Rect{0, 0, 1280, 1024}), std::nullopt);
    EXPECT_EQ(scrolledWindow(stackOf({}), 0, Rect{50, 60, 800, 500}),
              std::optional<std::uint32_t>(1));
}

TEST(ScrollCaptureRecord, OneLineOfJsonPerEnd) {
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::endOfContent, 11, 6000),
              R"({"stoppedBecause":"endOfContent","steps":11,"rows":6000})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::stepLimit, 2, 962),
              R"({"stoppedBecause":"stepLimit","steps":2,"rows":962})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::heightLimit, 5, 1500),
              R"({"stoppedBecause":"heightLimit","steps":5,"rows":1500})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::seamUnverified, 9, 3000),
              R"({"stoppedBecause":"seamUnverified","steps":9,"rows":3000})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::endOfContent, 12, 6583, true),
              R"({"stoppedBecause":"endOfContent","steps":12,"rows":6583,"seams":"approximate"})");
    // A downward page says nothing of its direction, as records always did; a sideways one
    // says so last.
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::endOfContent, 4, 2062, false,
                                  ScrollDirection::down),
              R"({"stoppedBecause":"endOfContent","steps":4,"rows":2062})");
    EXPECT_EQ(scrollCaptureRecord(analysis::StopReason::stoppedByHost, 4, 2062, true,
                                  ScrollDirection::right),
              R"({"stoppedBecause":"stoppedByHost","steps":4,"rows":2062,"seams":"approximate",)"
              R"("direction":"right"})");
}

TEST(WindowRegion, ContentLiesInsideTheFrameAsWindowManagersDrawIt) {
    struct Case {
        const char* name;
        Rect frame;
        std::int64_t width, height;
        Rect content;
    };
    for (const Case& c : {
             Case{"noFrame", {30, 40, 500, 360}, 500, 360, {30, 40, 500, 360}},
             Case{"titleAndBorders", {25, 10, 510, 395}, 500, 360, {30, 40, 500, 360}},
             Case{"titleOnly", {30, 20, 500, 380}, 500, 360, {30, 40, 500, 360}},
             Case{"contentLargerThanTheBounds", {0, 0, 200, 100}, 300, 150, {0, 0, 200, 100}},
         }) {
        EXPECT_EQ(contentAreaIn(c.frame, c.width, c.height), c.content) << c.name;
    }
}

} // namespace
} // namespace zentu
