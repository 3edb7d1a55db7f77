// Displays of a real X server: one screen, two screens, RandR monitors set by hand.

#include "capture/x11/connection.h"
#include "capture/x11/displays.h"
#include "x11_fixture.h"

#include <set>

namespace zentu::x11::testing {
namespace {

using DisplayTest = X11Test;

// Asks for the shareable content afresh on each call. A failed reply is recorded as a test failure
// without stopping, and gives an empty list, so a caller that indexes the result has to assert its
// size first.
std::vector<Display> displaysOf(Platform& platform) {
    ContentReply reply = platform.shareableContent();
    // The streamed message is evaluated only when the expectation fails, which is when the error
    // is set, so an empty error is not dereferenced.
    EXPECT_FALSE(reply.error) << reply.error->localizedDescription();
    return reply.content ? reply.content->displays : std::vector<Display>{};
}

// Puts the ids in a set, which drops repeats, and compares sizes: ids 5, 5, 7 leave two in the set
// against three displays. An empty list passes, so callers check separately that displays were
// found.
void expectUniqueNonZeroIds(const std::vector<Display>& displays) {
    std::set<std::uint32_t> ids;
    for (const Display& display : displays) {
        EXPECT_NE(display.id, 0u);
        ids.insert(display.id);
    }
    EXPECT_EQ(ids.size(), displays.size());
}

TEST_F(DisplayTest, OneScreenIsOneDisplayAndTheMainOne) {
    startServer({"1024x768x24"});
    const std::vector<Display> displays = displaysOf(*platform);
    // An assertion rather than an expectation: with any other count the lines below would read
    // past the list or check the wrong display.
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].screen, 0);
    EXPECT_EQ(displays[0].x, 0);
    EXPECT_EQ(displays[0].y, 0);
    EXPECT_EQ(displays[0].width, 1024);
    EXPECT_EQ(displays[0].height, 768);
    EXPECT_FALSE(displays[0].name.empty());
    expectUniqueNonZeroIds(displays);
    EXPECT_EQ(platform->mainDisplayId(), displays[0].id);
}

TEST_F(DisplayTest, TwoScreensGiveADisplayEachWithTheMainOnTheDefaultScreen) {
    startServer({"800x600x24", "640x480x24"});
    // The checks below go by position, so they also fix the order of the list: the display of
    // screen 0 comes before that of screen 1.
    const std::vector<Display> displays = displaysOf(*platform);
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].screen, 0);
    EXPECT_EQ(displays[0].width, 800);
    EXPECT_EQ(displays[1].screen, 1);
    EXPECT_EQ(displays[1].width, 640);
    EXPECT_EQ(displays[1].height, 480);
    expectUniqueNonZeroIds(displays);
    EXPECT_EQ(platform->mainDisplayId(), displays[0].id);
    // Both roots start at (0, 0) and Xvfb calls each screen's monitor "screen": the names say
    // which screen each display is on.
    EXPECT_EQ(displays[0].name, "screen 0");
    EXPECT_EQ(displays[1].name, "screen 1");
}

// Xvfb has no RandR primary output: the display a single shot takes by default is marked
// primary, and no other, on one screen and on two.
TEST_F(DisplayTest, WithoutAPrimaryOutputTheMainDisplayIsPrimary) {
    for (const std::vector<std::string>& screens :
         {std::vector<std::string>{"1024x768x24"},
          std::vector<std::string>{"800x600x24", "640x480x24"}}) {
        SCOPED_TRACE(std::to_string(screens.size()) + " screen(s)");
        startServer(screens);
        const std::vector<Display> displays = displaysOf(*platform);
        ASSERT_EQ(displays.size(), screens.size());
        EXPECT_TRUE(displays[0].primary);
        EXPECT_EQ(displays[0].id, platform->mainDisplayId());
        // Starts at 1 because the first display was checked above; with a single screen the loop
        // does not run, and only the two-screen pass tests that the others are unmarked.
        for (std::size_t i = 1; i < displays.size(); ++i) {
            EXPECT_FALSE(displays[i].primary) << i;
        }
    }
}

// X11 has no scale: a display's own pixels are its root pixels, on one screen and on two.
TEST_F(DisplayTest, EveryDisplayIsAtScaleOneWithItsRootSizeInPixels) {
    for (const std::vector<std::string>& screens :
         {std::vector<std::string>{"1024x768x24"},
          std::vector<std::string>{"800x600x24", "640x480x24"}}) {
        startServer(screens);
        for (const Display& display : displaysOf(*platform)) {
            EXPECT_EQ(display.scale, 1.0) << display.name;
            EXPECT_EQ(pixelWidthOf(display), display.width) << display.name;
            EXPECT_EQ(pixelHeightOf(display), display.height) << display.name;
        }
        // Stops this pass's server before the next one starts. The framework calls TearDown again
        // after the test body, so it has to bear a second call in a row.
        TearDown();
    }
}

TEST_F(DisplayTest, MonitorsSetByHandAreListedWithStableIds) {
    startServer({"1600x600x24"});
    // xrandr reads the geometry as width/millimetres x height/millimetres + x + y, and "none"
    // attaches no output. This monitor takes columns 0 to 799 and the next one 800 to 1599, which
    // together fill the 1600-pixel screen.
    ASSERT_EQ(zentu::test::runWithDisplay(server->display(), {"xrandr", "--setmonitor", "left",
                                                              "800/211x600/158+0+0", "none"}),
              0);
    ASSERT_EQ(zentu::test::runWithDisplay(server->display(), {"xrandr", "--setmonitor", "right",
                                                              "800/211x600/158+800+0", "none"}),
              0);
    // Two separate queries with nothing changed in between. They are compared index by index, so
    // the order has to be stable as well as the ids.
    const std::vector<Display> first = displaysOf(*platform);
    const std::vector<Display> second = displaysOf(*platform);
    expectUniqueNonZeroIds(first);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t index = 0; index < first.size(); ++index) {
        EXPECT_EQ(first[index].id, second[index].id);
    }
    // These point into `first`, which is const and outlives them, so they stay valid to the end of
    // the test.
    const Display* left = nullptr;
    const Display* right = nullptr;
    for (const Display& display : first) {
        if (display.name == "left") {
            left = &display;
        }
        if (display.name == "right") {
            right = &display;
        }
    }
    // Both names must have been found before either pointer is followed.
    ASSERT_TRUE(left && right);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ((std::vector<int>{left->x, left->y, left->width, left->height}),
              (std::vector<int>{0, 0, 800, 600}));
    EXPECT_EQ((std::vector<int>{right->x, right->y, right->width, right->height}),
              (std::vector<int>{800, 0, 800, 600}));
    // Monitors without outputs take their name atom with the top bit set.
    EXPECT_NE(left->id & 0x80000000u, 0u);
    // An atom of 0x1A5 would give 0x800001A5, for example. Ids of whole screens (0xC0000000 and
    // up) have this bit too, so it is the name matched above that shows these are the monitors.
    EXPECT_NE(right->id & 0x80000000u, 0u);
    // RandR monitors keep their own names and, as X11 has no scale, their size in pixels.
    for (const Display* monitor : {left, right}) {
        EXPECT_EQ(monitor->scale, 1.0) << monitor->name;
        EXPECT_EQ(pixelWidthOf(*monitor), 800) << monitor->name;
        EXPECT_EQ(pixelHeightOf(*monitor), 600) << monitor->name;
    }
}

TEST_F(DisplayTest, PrimaryMonitorOfTheDefaultScreenIsTheMainDisplay) {
    startServer({"1600x600x24"});
    // The asterisk tells xrandr to make the monitor primary and is not part of the name, hence
    // "second" below. It sits at x 800, so a rule that took the display at the origin as the main
    // one would fail here.
    ASSERT_EQ(zentu::test::runWithDisplay(server->display(), {"xrandr", "--setmonitor", "*second",
                                                              "800/211x600/158+800+0", "none"}),
              0);
    const std::vector<Display> displays = displaysOf(*platform);
    const Display* primary = nullptr;
    for (const Display& display : displays) {
        if (display.primary) {
            primary = &display;
        }
    }
    // Without a display marked primary there is nothing to follow in the next two checks.
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->name, "second");
    EXPECT_EQ(platform->mainDisplayId(), primary->id);
}

TEST_F(DisplayTest, CrtcsDescribeTheSameDisplaysAsMonitorsWithTheSameIds) {
    // Xvfb always lists monitors, so the fallback for servers without them is read directly and
    // must agree with the monitors on every screen, including which output is primary.
    startServer({"800x600x24", "640x480x24"});
    // Only screen 1 gets a primary output, so the two screens must differ in their flags: a
    // fallback that marked both, or neither, would be caught.
    ASSERT_EQ(zentu::test::runWithDisplay(server->display(), {"xrandr", "--screen", "1", "--output",
                                                              "screen", "--primary"}),
              0);
    const std::vector<Display> monitors = displaysOf(*platform);
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    ASSERT_TRUE(connection);
    // One empty list per screen, in screen order: addCrtcDisplays fills them by screen index.
    std::vector<std::vector<Display>> crtcs((*connection)->screens().size());
    addCrtcDisplays(**connection, crtcs);
    ASSERT_EQ(crtcs.size(), 2u);
    ASSERT_EQ(monitors.size(), 2u);
    for (std::size_t screen = 0; screen < 2; ++screen) {
        ASSERT_EQ(crtcs[screen].size(), 1u) << screen;
        const Display& fromCrtc = crtcs[screen][0];
        // `monitors` is a flat list. A screen number can index it only because each screen here
        // has exactly one display.
        const Display& fromMonitor = monitors[screen];
        EXPECT_EQ(fromCrtc.id, fromMonitor.id) << screen;
        EXPECT_EQ(fromCrtc.screen, static_cast<int>(screen));
        EXPECT_EQ(
            (std::vector<std::int32_t>{fromCrtc.x, fromCrtc.y, fromCrtc.width, fromCrtc.height}),
            (std::vector<std::int32_t>{fromMonitor.x, fromMonitor.y, fromMonitor.width,
                                       fromMonitor.height}))
            << screen;
        EXPECT_EQ(fromCrtc.primary, fromMonitor.primary) << screen;
    }
    // Checked against fixed values too, since the comparison above would also pass if both ways
    // were wrong alike.
    EXPECT_FALSE(crtcs[0][0].primary);
    EXPECT_TRUE(crtcs[1][0].primary);

    // A screen that already has displays is left as it is.
    std::vector<std::vector<Display>> partly{{monitors[0]}, {}};
    // Screen 0 comes in with one display and would end with two if the fallback added its own;
    // screen 1 comes in empty and has to gain one.
    addCrtcDisplays(**connection, partly);
    EXPECT_EQ(partly[0].size(), 1u);
    EXPECT_EQ(partly[1].size(), 1u);
}

TEST_F(DisplayTest, WithoutRandrTheWholeScreenIsTheDisplay) {
    // The server is started with RandR switched off, so neither monitors nor CRTCs can be asked
    // for and only the size of each screen is left.
    startServer({"640x480x24", "320x240x24"}, {"-extension", "RANDR"});
    const std::vector<Display> displays = displaysOf(*platform);
    ASSERT_EQ(displays.size(), 2u);
    // The id is 0xC0000000 plus the screen number, so it can be stated exactly here, unlike ids
    // that come from the server's own numbers.
    EXPECT_EQ(displays[0].id, 0xC0000000u);
    EXPECT_EQ(displays[1].id, 0xC0000001u);
    EXPECT_EQ(displays[1].width, 320);
    // The name has a hyphen here, where the monitors of two screens with RandR are called "screen
    // 0" and "screen 1" with a space.
    EXPECT_EQ(displays[0].name, "screen-0");
    EXPECT_EQ(platform->mainDisplayId(), displays[0].id);
}

} // namespace
} // namespace zentu::x11::testing
