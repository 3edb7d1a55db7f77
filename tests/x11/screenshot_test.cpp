// Screenshots of a real X server: known colours at known places, left-out windows, scaling.

#include "capture/x11/exclusion_plan.h"
#include "x11_fixture.h"

#include <cstdlib>
#include <xcb/composite.h>

namespace zentu::x11::testing {
namespace {

// Checks captured images pixel by pixel against scenes of solid-coloured windows drawn on a black
// root. The fixture's helpers form the usual path: start the server, map windows, take a content
// snapshot, pick the windows to leave out by application name, capture, then compare colours at
// chosen coordinates. Order matters along that path: the snapshot has to follow the windows it
// should contain, and a window mapped later lies above those mapped before it. Magenta marks a
// window meant to be left out, so finding that colour anywhere in the image means the window
// leaked into it.
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t blue = 0x0000FF;
constexpr std::uint32_t yellow = 0xFFFF00;
constexpr std::uint32_t cyan = 0x00FFFF;
constexpr std::uint32_t magenta = 0xFF00FF;

// True when every channel of two 0xRRGGBB colours differs by at most `tolerance`.
bool isNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    // The shifts select blue, green and red in turn; bits above the low 24 are ignored. With
    // tolerance 2, 0xFD0000 is near 0xFF0000 because 253 and 255 differ by 2, while 0xFC0000 is
    // not.
    for (const int shift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

class ScreenshotTest : public X11Test {
  protected:
    // A black root (-br), so what no window covers is known.
    void startBlackServer(const std::vector<std::string>& screens = {"640x480x24"}) {
        startServer(screens, {"-br"});
    }

    // Maps a top-level window filled with one colour, on top of the stack at the time of the call,
    // so call order sets what covers what. The class name is the text windowsNamed() later looks
    // for.
    xcb_window_t window(int x, int y, int width, int height, std::uint32_t colour,
                        const std::string& className = "Test", int screen = 0) {
        WindowRecipe recipe;
        recipe.screen = screen;
        recipe.x = x;
        recipe.y = y;
        recipe.width = width;
        recipe.height = height;
        recipe.colour = colour;
        recipe.wmClass = std::make_pair("test", className);
        return client->createWindow(recipe);
    }

    // Owning _NET_WM_CM_S0 is what announces a compositing manager; nothing is composited.
    void announceCompositingManager() {
        WindowRecipe ownerSpec;
        // Selection ownership needs only a window id, so the owner stays unmapped and adds nothing
        // to the picture.
        ownerSpec.mapped = false;
        const xcb_window_t owner = client->createWindow(ownerSpec);
        xcb_set_selection_owner(client->get(), owner, client->atom("_NET_WM_CM_S0"),
                                XCB_CURRENT_TIME);
    }

    // EXPECT is used because ASSERT cannot return from a function with a result. After a failure
    // the caller gets empty content, and its displays.at(0) then throws instead of reading out of
    // range.
    ShareableContent content() {
        ContentReply reply = platform->shareableContent();
        EXPECT_TRUE(reply.content);
        return reply.content.value_or(ShareableContent{});
    }

    // Windows without an owning application are skipped and the name must match exactly. When
    // nothing matches the list is empty, which leaves no window out of the capture.
    std::vector<Window> windowsNamed(const ShareableContent& content, const std::string& name) {
        std::vector<Window> found;
        for (const Window& window : content.windows) {
            if (window.owningApplication && window.owningApplication->applicationName == name) {
                found.push_back(window);
            }
        }
        return found;
    }

    ImageRef shot(const Display& display, const std::vector<Window>& excluded, std::int64_t width,
                  std::int64_t height) {
        Result<ImageRef> image = platform->screenshot(display, excluded, width, height);
        // The message is evaluated only when the expectation fails, so error() is not called on a
        // successful result.
        EXPECT_TRUE(image) << image.error().localizedDescription();
        // A failed capture becomes null, which is why callers assert the image before
        // dereferencing it.
        return image ? image.value() : nullptr;
    }

    // True while some client redirects `window`: only then can its pixmap be named.
    bool redirected(xcb_window_t window) {
        // Naming the pixmap serves as the probe: the server answers with an error for a window
        // that is not redirected. The checked request waits for that answer, so the result
        // reflects the server's state at this moment.
        const xcb_pixmap_t pixmap = xcb_generate_id(client->get());
        xcb_generic_error_t* error = xcb_request_check(
            client->get(), xcb_composite_name_window_pixmap_checked(client->get(), window, pixmap));
        if (error) {
            // xcb allocates the error with malloc and hands ownership to the caller.
            std::free(error);
            return false;
        }
        // A successful probe creates a real reference to the window's pixmap, which would
        // otherwise last until the connection closes.
        xcb_free_pixmap(client->get(), pixmap);
        return true;
    }

    static bool contains(const Image& image, std::uint32_t colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (colourAt(image, x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(ScreenshotTest, ShowsWindowColoursAtTheirPlaces) {
    startBlackServer();
    window(10, 10, 100, 80, red);
    window(200, 100, 150, 120, green);
    window(300, 150, 100, 100, blue); // overlaps the green one, on top
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), {}, 640, 480);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 640);
    ASSERT_EQ(image->height(), 480);
    EXPECT_EQ(colourAt(*image, 10, 10), red);
    // The red window spans x 10 to 109 and y 10 to 89, so this is its last pixel and the next
    // check is the first one past its right edge.
    EXPECT_EQ(colourAt(*image, 109, 89), red);
    EXPECT_EQ(colourAt(*image, 110, 89), black);
    EXPECT_EQ(colourAt(*image, 250, 150), green);
    // Both the green and the blue window cover this point, so it shows that stacking order is
    // respected.
    EXPECT_EQ(colourAt(*image, 320, 200), blue);
    EXPECT_EQ(colourAt(*image, 600, 400), black);
}

TEST_F(ScreenshotTest, ExcludedWindowShowsTheRootBackgroundPixmap) {
    startBlackServer();
    const xcb_pixmap_t wallpaper = client->solidPixmap(0, 640, 480, blue);
    // The property only records the pixmap's id; the root's own background stays black. Blue in
    // the image can therefore only come from painting the wallpaper where the window was left out.
    client->setCardinals(client->root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP, {wallpaper});
    window(100, 100, 200, 150, magenta, "Zentu");
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    EXPECT_EQ(colourAt(*image, 100, 100), blue);
    // The window covers x 100 to 299 and y 100 to 249, so this is its last pixel.
    EXPECT_EQ(colourAt(*image, 299, 249), blue);
    // Outside the left-out window the screen is untouched: the real root there is black.
    EXPECT_EQ(colourAt(*image, 300, 250), black);
}

TEST_F(ScreenshotTest, ExcludedWindowShowsWhatIsDrawnBeneathItAndKeepsWindowsAbove) {
    startBlackServer();
    const xcb_window_t below = window(50, 50, 300, 300, yellow, "Below");
    // As the server's warm-up does: from here on covered content is kept.
    platform->keepWindowContents();
    window(100, 100, 300, 300, magenta, "Zentu");
    window(120, 120, 40, 40, green, "Above");
    // Drawn while covered: only the window's own pixmap holds it.
    client->fill(below, cyan, 50, 50, 150, 150);
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    EXPECT_EQ(colourAt(*image, 130, 130), green);  // kept window above
    // In the lower window's coordinates this is 150,150, inside the cyan rectangle that spans 50
    // to 199 both ways.
    EXPECT_EQ(colourAt(*image, 200, 200), cyan);   // drawn beneath, covered
    // This is 240,70 in the lower window, to the right of the cyan rectangle but still under the
    // magenta window.
    EXPECT_EQ(colourAt(*image, 290, 120), yellow); // beneath, background of the lower window
    // The lower window ends at 349 and the magenta one at 399, so only the root lies beneath this
    // point.
    EXPECT_EQ(colourAt(*image, 380, 380), black);  // beneath: nothing but the root
    EXPECT_EQ(colourAt(*image, 60, 60), yellow);   // the lower window's uncovered part
}

// Without a redirect the server discards drawing to covered areas, so the cyan is lost before the
// capture. The test therefore makes no claim about the colour beneath, only that magenta is absent
// and the bare root is black.
TEST_F(ScreenshotTest, RedirectSetAtCaptureTimeNeverShowsTheExcludedWindow) {
    startBlackServer();
    const xcb_window_t below = window(50, 50, 300, 300, yellow, "Below");
    window(100, 100, 300, 300, magenta, "Zentu");
    client->fill(below, cyan, 50, 50, 150, 150); // covered, and nothing keeps it yet
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    EXPECT_EQ(colourAt(*image, 380, 380), black);
}

TEST_F(ScreenshotTest, CaptureWithoutKeptContentsRedirectsOnlyTheWindowsItPaintsFrom) {
    startBlackServer();
    struct Case {
        const char* name;
        xcb_window_t window;
        bool redirected;
    };
    // Braced initialisers run from first to last, so this list is also the stacking order, bottom
    // to top. Reordering the entries changes which windows lie beneath the magenta one.
    const std::vector<Case> cases = {
        {"beneath the left-out window", window(50, 50, 300, 300, yellow, "Below"), true},
        {"beneath, only its corner covered", window(380, 380, 100, 60, cyan, "Corner"), true},
        {"beside it, touching nothing", window(450, 20, 100, 100, green, "Far"), false},
        {"the left-out window itself", window(100, 100, 300, 300, magenta, "Zentu"), false},
        {"opaque, above it", window(120, 120, 40, 40, blue, "Above"), false},
    };
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    // The corner window starts at 380 and the magenta one ends at 399, so this point lies in their
    // small overlap.
    EXPECT_EQ(colourAt(*image, 390, 390), cyan);
    EXPECT_EQ(colourAt(*image, 130, 130), blue);
    // Probed after the capture, since the redirects it set are expected to remain. The probe
    // succeeds whichever client set the redirect.
    for (const Case& item : cases) {
        EXPECT_EQ(redirected(item.window), item.redirected) << item.name;
    }
}

TEST_F(ScreenshotTest, KeepingEveryWindowAfterACaptureKeepsWhatIsDrawnCoveredLater) {
    startBlackServer();
    window(50, 50, 300, 300, yellow, "Below");
    window(100, 100, 300, 300, magenta, "Zentu");
    ShareableContent snapshot = content();
    // Only the side effect of this first capture matters; its image is checked for success and
    // dropped.
    ASSERT_TRUE(shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480));
    // The first capture redirected the window beneath on its own; keeping every window must
    // still take hold, for that window and for those made after.
    platform->keepWindowContents();
    const xcb_window_t later = window(400, 250, 200, 200, yellow, "Later");
    window(420, 270, 100, 100, magenta, "Zentu");
    client->fill(later, cyan, 40, 40, 50, 50); // covered: only the window's pixmap keeps it
    // The earlier snapshot does not contain the two windows made since, so the second magenta one
    // could not be left out with it.
    snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    // The cyan rectangle covers x 440 to 489 and y 290 to 339 on the root, wholly beneath the
    // second magenta window.
    EXPECT_EQ(colourAt(*image, 460, 300), cyan);
    EXPECT_EQ(colourAt(*image, 200, 200), yellow);
}

TEST_F(ScreenshotTest, ArgbWindowAboveIsOpaqueWithoutACompositingManager) {
    startBlackServer();
    window(0, 0, 400, 400, yellow, "Below");
    content();
    window(100, 100, 200, 200, magenta, "Zentu");
    const xcb_window_t glass = client->createArgbWindow(150, 150, 200, 200, 0x00000000, "Glass");
    // Creation yields no window when the server has no 32-bit visual, and the test stops here.
    ASSERT_NE(glass, static_cast<xcb_window_t>(XCB_NONE));
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    // Inside the left-out window but outside the glass, which starts at 150, so the yellow beneath
    // must show.
    EXPECT_EQ(colourAt(*image, 120, 120), yellow);
    // The server draws the glass as it is, fully black: it hides the window beneath.
    EXPECT_EQ(colourAt(*image, 200, 200), black);
}

TEST_F(ScreenshotTest, ArgbWindowAboveIsBlendedUnderACompositingManager) {
    startBlackServer();
    announceCompositingManager();
    window(0, 0, 400, 400, yellow, "Below");
    content();
    window(100, 100, 200, 200, magenta, "Zentu");
    ASSERT_NE(client->createArgbWindow(150, 150, 100, 100, 0x80800000, "Glass"),
              static_cast<xcb_window_t>(XCB_NONE)); // half-transparent dark red
    ASSERT_NE(client->createArgbWindow(250, 250, 100, 100, 0x00000000, "Glass"),
              static_cast<xcb_window_t>(XCB_NONE)); // fully transparent
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    EXPECT_FALSE(contains(*image, magenta));
    // The glass colour is premultiplied, so its red of 128 is added as it is, and yellow is
    // weighted by 127/255. Red gives 128 + 127 = 255, green 0 + 127 = 127, blue 0. The tolerance
    // of 1 allows for rounding.
    EXPECT_PRED3(isNear, colourAt(*image, 200, 200), 0xFF7F00u, 1); // 0x80 + yellow * 127/255
    // Alpha and colour are both zero here, so blending must leave the yellow unchanged.
    EXPECT_EQ(colourAt(*image, 270, 270), yellow);
}

TEST_F(ScreenshotTest, UnderACompositingManagerTheShadowBandIsRepaintedButNotWindowsAbove) {
    startBlackServer();
    announceCompositingManager();
    // The real root is black where no window is; the wallpaper is blue, so what the repaint
    // reached shows blue.
    const xcb_pixmap_t wallpaper = client->solidPixmap(0, 640, 480, blue);
    client->setCardinals(client->root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP, {wallpaper});
    window(100, 100, 200, 150, magenta, "Zentu");
    window(320, 120, 40, 40, green, "Above");
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 640, 480);
    ASSERT_TRUE(image);
    const int band = static_cast<int>(compositorShadowBand);
    EXPECT_FALSE(contains(*image, magenta));
    EXPECT_EQ(colourAt(*image, 100 - band, 100 - band), blue); // the band's corners
    EXPECT_EQ(colourAt(*image, 299 + band, 249 + band), blue);
    EXPECT_EQ(colourAt(*image, 100 - band - 1, 150), black); // just outside the band
    // The window's last row is 249, so the band ends at 249 + band and this is the first row below
    // it.
    EXPECT_EQ(colourAt(*image, 200, 250 + band), black);
    EXPECT_EQ(colourAt(*image, 340, 140), green); // the kept window above
}

TEST_F(ScreenshotTest, ScalesTheWholeDisplayToTheOutputSize) {
    startBlackServer();
    window(0, 0, 320, 240, red);
    window(320, 240, 320, 240, green);
    const ShareableContent snapshot = content();
    // The first size halves both axes; the second doubles the width and shrinks the height, so the
    // aspect ratio is not kept.
    for (const auto& [width, height] : {std::pair{320, 240}, std::pair{1280, 200}}) {
        ImageRef image = shot(snapshot.displays.at(0), {}, width, height);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), width);
        EXPECT_EQ(image->height(), height);
        // libyuv's SIMD filters weigh neighbours in 1/128ths that sum to 127/128: a flat colour
        // may come out 2 levels darker.
        EXPECT_PRED3(isNear, colourAt(*image, width / 4, height / 4), red, 2);
        // The quarter points sit mid-quadrant, away from edges where colours mix. At 1280x200 this
        // samples 960,150, which is 480,360 on the screen, the centre of the green window.
        EXPECT_PRED3(isNear, colourAt(*image, width * 3 / 4, height * 3 / 4), green, 2);
        EXPECT_PRED3(isNear, colourAt(*image, width * 3 / 4, height / 4), black, 2);
    }
}

TEST_F(ScreenshotTest, ScalesAfterLeavingWindowsOut) {
    startBlackServer();
    window(0, 0, 640, 480, magenta, "Zentu");
    const ShareableContent snapshot = content();
    ImageRef image = shot(snapshot.displays.at(0), windowsNamed(snapshot, "Zentu"), 64, 48);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64);
    EXPECT_FALSE(contains(*image, magenta));
}

TEST_F(ScreenshotTest, RefusesSizesItCannotMake) {
    startBlackServer();
    // The display is copied because the content it comes from is a temporary that ends with this
    // statement; a reference would dangle.
    const Display display = content().displays.at(0);
    struct Case {
        std::int64_t width, height;
        const char* text;
    };
    const Case cases[] = {
        {0, -5, "invalid output size 0x-5"},
        {-1, 10, "invalid output size -1x10"},
        {16385, 10, "invalid output size 16385x10"},
        {16384, 16385, "invalid output size 16384x16385"},
    };
    for (const Case& test : cases) {
        // Calls the platform directly, since shot() would record the expected refusal as a test
        // failure.
        Result<ImageRef> image = platform->screenshot(display, {}, test.width, test.height);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().localizedDescription(), test.text);
    }
}

TEST_F(ScreenshotTest, DisplayOnTheSecondScreenIsGrabbedFromItsRoot) {
    startBlackServer({"320x240x24", "320x240x24"});
    // Each screen has its own root and coordinates, so both windows sit at 0,0 without
    // overlapping. Red in the image would mean the wrong root was read.
    window(0, 0, 320, 240, red, "Test", 0);
    window(0, 0, 320, 240, green, "Test", 1);
    const ShareableContent snapshot = content();
    ASSERT_EQ(snapshot.displays.size(), 2u);
    ImageRef image = shot(snapshot.displays[1], {}, 320, 240);
    ASSERT_TRUE(image);
    EXPECT_EQ(colourAt(*image, 160, 120), green);
}

TEST_F(ScreenshotTest, MonitorGrabCoversOnlyItsRectangle) {
    startServer({"1600x600x24"}, {"-br"});
    // The geometry gives pixels/millimetres for each axis, then the offset: an 800x600 monitor
    // starting at x 800, the right half of the screen. The final "none" ties it to no output.
    ASSERT_EQ(zentu::test::runWithDisplay(server->display(), {"xrandr", "--setmonitor", "right",
                                                              "800/211x600/158+800+0", "none"}),
              0);
    window(800, 0, 100, 100, red);
    Display right;
    // Looping over a member of the returned temporary keeps the whole object alive until the loop
    // ends; the match is copied out because it is needed afterwards.
    for (const Display& display : content().displays) {
        if (display.name == "right") {
            right = display;
        }
    }
    ASSERT_EQ(right.width, 800);
    ImageRef image = shot(right, {}, 800, 600);
    ASSERT_TRUE(image);
    // Root position 800,0 becomes 0,0 in the image, since coordinates are relative to the monitor.
    EXPECT_EQ(colourAt(*image, 0, 0), red);
    EXPECT_EQ(colourAt(*image, 99, 99), red);
    EXPECT_EQ(colourAt(*image, 100, 100), black);
}

} // namespace
} // namespace zentu::x11::testing
