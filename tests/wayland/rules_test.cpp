// The pure rules of the Wayland platform: display ids and the primary display, sway's tree, the
// joining of the two window sources, and the wheel steps of an amount.

#include "capture/wayland/display_ids.h"
#include "capture/wayland/wlroots/sway_tree.h"
#include "capture/wayland/wlroots/virtual_pointer.h"
#include "capture/wayland/wlroots/window_placement.h"

#include <gtest/gtest.h>

namespace zentu::wayland {
namespace {

// Hands literal inputs to displayIdFor, markPrimary, parseSwayTree, placeWindows and wheelStepsFor
// and checks the answers, so the tests need no compositor and share no changing state. Two list
// orders matter here: parseSwayTree answers front to back, while placeWindows takes sway's windows
// in that order and answers back to front. Where a result is indexed or dereferenced, an ASSERT on
// it comes first, so a wrong answer ends the test instead of reading past the end.
TEST(DisplayIds, StableNonZeroAndDifferentPerField) {
    const std::uint32_t id = displayIdFor({"HDMI-A-1", "Dell", "U2720Q"});
    EXPECT_EQ(id, displayIdFor({"HDMI-A-1", "Dell", "U2720Q"}));
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, displayIdFor({"HDMI-A-2", "Dell", "U2720Q"}));
    EXPECT_NE(id, displayIdFor({"HDMI-A-1", "Dell", "U2720"}));
    // Fields are kept apart: moving a character from one to the next changes the id.
    EXPECT_NE(displayIdFor({"ab", "c", ""}), displayIdFor({"a", "bc", ""}));
}

TEST(DisplayIds, PrimaryIsTheOutputAtTheOriginElseTheFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> positions;
        int primary;
    };
    const Case cases[] = {
        {"origin first", {{0, 0}, {1280, 0}}, 0},
        {"origin second", {{-1920, 0}, {0, 0}}, 1},
        {"no output at the origin", {{100, 0}, {2000, 0}}, 0},
        {"single", {{0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Display> displays;
        for (const auto& [x, y] : c.positions) {
            Display display;
            display.x = x;
            display.y = y;
            // Each display starts out as primary, so the check also shows that markPrimary clears
            // the flag on the others. Starting from false, a version that only sets the flag would
            // pass too.
            display.primary = true;
            displays.push_back(display);
        }
        markPrimary(displays);
        for (std::size_t i = 0; i < displays.size(); ++i) {
            // Comparing at each index pins down exactly one primary: with outputs at x 100 and
            // 2000, neither at the origin, index 0 must be true and index 1 false.
            EXPECT_EQ(displays[i].primary, static_cast<int>(i) == c.primary) << i;
        }
    }
}

// A get_tree answer cut down to what is read: two outputs, a hidden workspace, a floating window
// above a tiled one, an XWayland window known by its class, and the scratchpad.
constexpr const char* recordedTree = R"({
  "id": 1, "type": "root", "focus": [30, 20, 2],
  "nodes": [
    {"id": 2, "name": "__i3", "type": "output", "nodes": [
      {"id": 3, "name": "__i3_scratch", "type": "workspace", "nodes": [], "floating_nodes": [
        {"id": 4, "pid": 9, "app_id": "scratch", "name": "S", "nodes": [], "floating_nodes": [],
         "rect": {"x": 0, "y": 0, "width": 500, "height": 500}}]}]},
    {"id": 20, "name": "HEADLESS-1", "type": "output", "current_workspace": "1", "focus": [21, 25],
     "nodes": [
      {"id": 21, "name": "1", "type": "workspace", "focus": [23, 22],
       "nodes": [
        {"id": 22, "pid": 10, "app_id": "tiled-a", "name": "A", "nodes": [], "floating_nodes": [],
         "rect": {"x": 0, "y": 0, "width": 640, "height": 720}},
        {"id": 23, "pid": 11, "app_id": null, "window_properties": {"class": "XTerm"},
         "name": "xterm", "nodes": [], "floating_nodes": [],
         "rect": {"x": 640, "y": 0, "width": 640, "height": 720}}],
       "floating_nodes": [
        {"id": 24, "pid": 12, "app_id": "float-low", "name": "F1", "nodes": [], "floating_nodes": [],
         "rect": {"x": 10, "y": 10, "width": 200, "height": 200}},
        {"id": 26, "pid": 13, "app_id": "float-top", "name": "F2", "nodes": [], "floating_nodes": [],
         "rect": {"x": 20, "y": 20, "width": 200, "height": 200}}]},
      {"id": 25, "name": "2", "type": "workspace", "nodes": [
        {"id": 27, "pid": 14, "app_id": "hidden", "name": "H", "nodes": [], "floating_nodes": [],
         "rect": {"x": 0, "y": 0, "width": 1280, "height": 720}}], "floating_nodes": []}]},
    {"id": 30, "name": "HEADLESS-2", "type": "output", "current_workspace": "3", "nodes": [
      {"id": 31, "name": "3", "type": "workspace", "nodes": [
        {"id": 32, "pid": 15, "app_id": "right", "name": "R", "nodes": [], "floating_nodes": [],
         "rect": {"x": 1280, "y": 100, "width": 1024, "height": 768}}], "floating_nodes": []}]}
  ]
})";

TEST(SwayTree, WindowsFrontToBackWithGeometryAndVisibility) {
    const Result<std::vector<SwayWindow>> windows = parseSwayTree(recordedTree);
    ASSERT_TRUE(windows);
    std::vector<std::string> order;
    std::vector<std::int32_t> conIds;
    for (const SwayWindow& window : *windows) {
        order.push_back(window.appId + (window.visible ? "" : " (hidden)"));
        conIds.push_back(window.conId);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"right", "float-top", "float-low", "XTerm",
                                               "tiled-a", "hidden (hidden)", "scratch (hidden)"}));
    // The container ids a host names the windows by.
    EXPECT_EQ(conIds, (std::vector<std::int32_t>{32, 26, 24, 23, 22, 27, 4}));
    const SwayWindow& xterm = (*windows)[3];
    EXPECT_EQ(xterm.title, "xterm");
    EXPECT_EQ(xterm.x, 640);
    EXPECT_EQ(xterm.width, 640);
    EXPECT_EQ(xterm.height, 720);
}

TEST(SwayTree, AnswersThatAreNoTreeAreErrors) {
    // The empty and the cut-off text are not valid JSON; the other two are, but hold no tree. Both
    // kinds must give an error, not an empty list of windows.
    for (const char* answer : {"", "[]", "{\"success\": false}", "{\"nodes\": "}) {
        EXPECT_FALSE(parseSwayTree(answer)) << answer;
    }
}

// Members of the wrong kind once threw out of the parser (value() on a child that is no object)
// or overflowed (a coordinate beyond 32 bits): they are skipped or read as 0.
TEST(SwayTree, OddMembersAreSkippedWithoutThrowing) {
    // Numbers, strings and nulls stand where child nodes or focus ids belong, and window 9 sits
    // among them: it must still be found. The nodes also lack members such as "type" and
    // "floating_nodes".
    const char* tree = R"({"nodes": [3, "x", {"current_workspace": "1", "focus": [7, null],
        "nodes": [{"name": "1", "focus": [9], "nodes": [null, 4,
          {"id": 9, "pid": 1, "app_id": "w", "rect": {"x": 1e300, "y": -5e9, "width": 2.5,
           "height": 18446744073709551615}}]}]}], "focus": [1e300, "x", {}]})";
    const Result<std::vector<SwayWindow>> windows = parseSwayTree(tree);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ((*windows)[0].appId, "w");
    // 1e300 and -5e9 do not fit in 32 bits and become 0, as does the height of 2^64 - 1. The width
    // of 2.5 fits and only loses its fraction.
    EXPECT_EQ((*windows)[0].x, 0);
    EXPECT_EQ((*windows)[0].y, 0);
    EXPECT_EQ((*windows)[0].width, 2);
    EXPECT_EQ((*windows)[0].height, 0);
    EXPECT_TRUE((*windows)[0].visible);
}

// The focus list names window 9 twice and window 8 not at all. The first must not be doubled and
// the second must not be lost: it follows the focused one. Neither window has a rect, which does
// not drop it.
TEST(SwayTree, AWindowNamedTwiceInAFocusListComesOnce) {
    const char* tree = R"({"nodes": [{"current_workspace": "1", "nodes": [{"name": "1",
        "focus": [9, 9], "nodes": [{"id": 9, "pid": 1, "app_id": "w"},
                                   {"id": 8, "pid": 2, "app_id": "v"}]}]}]})";
    const Result<std::vector<SwayWindow>> windows = parseSwayTree(tree);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    EXPECT_EQ((*windows)[0].appId, "w");
    EXPECT_EQ((*windows)[1].appId, "v");
}

TEST(WindowPlacement, SwayPlacesMatchingToplevelsTheRestGetTheirOutput) {
    const Rect output{1280, 100, 1024, 768};
    const std::vector<ListedToplevel> toplevels = {
        {11, "editor", "notes", false, output},
        {12, "editor", "notes", false, output}, // a second window of the same name and title
        {13, "player", "film", true, output},   // minimised
        {14, "late", "opened since sway answered", false, output},
        {15, "nowhere", "on no output", false, std::nullopt},
    };
    // Front to back, as sway answers.
    const std::vector<SwayWindow> sway = {
        {"player", "film", 0, 0, 300, 300, true, 41},
        {"editor", "notes", 5, 6, 700, 500, true, 42},
        {"editor", "notes", 7, 8, 600, 400, false, 43},
    };
    // Back to front: the windows sway does not know lie behind, then sway's from the back.
    const std::vector<PlacedWindow> placed = placeWindows(toplevels, sway);
    ASSERT_EQ(placed.size(), 5u);
    std::vector<std::uint32_t> ids;
    std::vector<std::string> hostIds;
    for (const PlacedWindow& window : placed) {
        ids.push_back(window.id);
        hostIds.push_back(window.hostId);
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{15, 14, 12, 11, 13}));
    // A host's id only where sway named the window: the others have none to give.
    EXPECT_EQ(hostIds, (std::vector<std::string>{"", "", "43", "42", "41"}));
    EXPECT_FALSE(placed[0].onScreen);
    EXPECT_EQ(placed[1].appId, "late");
    EXPECT_EQ(placed[1].bounds.x, output.x);
    EXPECT_TRUE(placed[1].onScreen);
    EXPECT_EQ(placed[2].bounds.x, 7);
    EXPECT_FALSE(placed[2].onScreen) << "on a hidden workspace";
    EXPECT_EQ(placed[3].bounds.x, 5);
    EXPECT_TRUE(placed[3].onScreen);
    EXPECT_EQ(placed[4].appId, "player");
    EXPECT_FALSE(placed[4].onScreen) << "a minimised window is never on screen";

    const std::vector<PlacedWindow> withoutSway = placeWindows(toplevels, std::nullopt);
    ASSERT_EQ(withoutSway.size(), 5u);
    EXPECT_EQ(withoutSway.back().id, 11u);
    EXPECT_EQ(withoutSway.back().bounds.width, output.width);
    EXPECT_EQ(withoutSway.back().hostId, "");
}

TEST(WheelSteps, AmountToSignedSteps) {
    struct Case {
        std::int32_t amount;
        int steps;
    };
    for (const Case c : {Case{0, 0}, Case{-1, 1}, Case{-120, 1}, Case{-179, 1}, Case{-180, 2},
                         Case{-400, 3}, Case{120, -1}, Case{1, -1}, Case{-1000000, 100},
                         Case{INT32_MIN, 100}, Case{INT32_MAX, -100}}) {
        EXPECT_EQ(wheelStepsFor(c.amount), c.steps) << c.amount;
    }
}

} // namespace
} // namespace zentu::wayland
