// --window-id and windowcapture: a window's own pixels, the parts another window covers and the
// parts off the screen included, on a bare X server, under openbox and under openbox with picom
// compositing; the redirect made for a capture is undone (the screen shows what it showed).
// --region and regioncapture: that part of the screen, black outside the display.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/settled_screen.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>

namespace zentu::e2e {
namespace {

constexpr int patternWidth = 300, patternHeight = 200;

// What zentu-testwin --pattern draws at (x, y) of a width x height window: eight colour bars over
// the top three quarters, sixteen grey steps below.
test::Rgb patternPixel(int x, int y, int width, int height) {
    constexpr std::uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                      0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    if (y < height * 3 / 4) {
        int bar = 0;
        while (bar < 7 && x >= width * (bar + 1) / 8) {
            ++bar;
        }
        return test::Rgb::fromHex(bars[bar]);
    }
    int step = 0;
    while (step < 15 && x >= width * (step + 1) / 16) {
        ++step;
    }
    const auto level = static_cast<std::uint32_t>(step * 17);
    return test::Rgb::fromHex(level << 16 | level << 8 | level);
}

// Empty when `image` at (left, top) holds the whole pattern, else how many pixels differ and
// the first of them.
std::string patternDifferences(const test::DecodedImage& image, int left, int top) {
    if (image.width < left + patternWidth || image.height < top + patternHeight) {
        return "image " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " is too small";
    }
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < patternHeight; ++y) {
        for (int x = 0; x < patternWidth; ++x) {
            const test::Rgb expected = patternPixel(x, y, patternWidth, patternHeight);
            if (image.at(left + x, top + y) != expected && count++ == 0) {
                first << " first at " << x << "," << y << ": ";
                test::PrintTo(image.at(left + x, top + y), &first);
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first.str();
}

enum class Desktop { bare, openbox, composited };
void PrintTo(Desktop desktop, std::ostream* out) {
    *out << (desktop == Desktop::bare      ? "bare"
             : desktop == Desktop::openbox ? "openbox"
                                           : "composited");
}

// A fresh X server for each test, with the desktop of its parameter.
class WindowCapture : public testing::TestWithParam<Desktop> {
  protected:
    void SetUp() override {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
        if (GetParam() != Desktop::bare) {
            xvfb->startWindowManager();
        }
        if (GetParam() == Desktop::composited) {
            compositor = test::startCompositor(xvfb->display());
        }
    }
    void TearDown() override {
        compositor.reset();
        xvfb.reset();
    }

    // The pattern window at `geometry`; a magenta window that takes no focus, to lie over it.
    std::unique_ptr<test::TestWindow> patternWindow(const std::string& geometry) {
        return std::make_unique<test::TestWindow>(
            xvfb->display(),
            std::vector<std::string>{"--geometry", geometry, "--pattern", "--class", "Pattern"});
    }
    std::unique_ptr<test::TestWindow> cover(const std::string& geometry) {
        return std::make_unique<test::TestWindow>(
            xvfb->display(), std::vector<std::string>{"--geometry", geometry, "--color", "FF00FF",
                                                      "--class", "Cover", "--no-focus"});
    }

    std::optional<test::DecodedImage> shot(std::vector<std::string> arguments) {
        const CaptureRun run = runCapture(xvfb->display(), std::move(arguments));
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        EXPECT_EQ(run.err, "");
        return test::decodePng(run.out);
    }

    // Where the client's pixels begin inside the image of its frame.
    test::RootPoint clientOffset(const test::TestWindow& window) {
        test::XConnection x(xvfb->display());
        const auto client = x.windowRect(window.id());
        const CaptureRun list = runCapture(xvfb->display(), {"--windowlist"});
        const std::string id = "\"id\":\"" + std::to_string(window.id()) + "\"";
        const std::size_t at = list.out.find(id);
        EXPECT_NE(at, std::string::npos) << list.out;
        const std::size_t start = list.out.rfind('{', at);
        int frameX = 0, frameY = 0;
        std::sscanf(list.out.c_str() + list.out.find("\"x\":", start), "\"x\":%d", &frameX);
        std::sscanf(list.out.c_str() + list.out.find("\"y\":", start), "\"y\":%d", &frameY);
        return client ? test::RootPoint{client->x - frameX, client->y - frameY}
                      : test::RootPoint{0, 0};
    }

    std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::Process> compositor;
};

TEST_P(WindowCapture, HalfCoveredWindowComesOutAsItsOwnContent) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto window = patternWindow("300x200+40+60");
    const auto over = cover("200x150+190+110");
    const std::string id = std::to_string(window->id());

    const auto content = shot({"--window-id", id, "--window-content"});
    ASSERT_TRUE(content);
    EXPECT_EQ(content->width, patternWidth);
    EXPECT_EQ(content->height, patternHeight);
    EXPECT_EQ(patternDifferences(*content, 0, 0), "");

    // With its frame: the window list's rectangle, the client inside it where the frame holds it.
    const auto framed = shot({"--window-id", id});
    ASSERT_TRUE(framed);
    const test::RootPoint offset = clientOffset(*window);
    EXPECT_EQ(patternDifferences(*framed, offset.x, offset.y), "");
    if (GetParam() == Desktop::bare) {
        EXPECT_EQ(framed->width, patternWidth);
        EXPECT_EQ(framed->height, patternHeight);
    } else {
        EXPECT_GT(framed->height, patternHeight) << "openbox's title bar is part of the frame";
    }

    // The server command gives the same pixels, at the size asked when asked.
    const CaptureRun run = runCapture(xvfb->display(), {"--server"},
                                      "windowcapture " + id + " - - content\n" + "windowcapture " +
                                          id + " 150 100 content\n");
    const auto frames = test::splitReplyFrames(run.out);
    ASSERT_TRUE(frames && frames->size() == 2) << run.err;
    const auto served = test::decodePng((*frames)[0]);
    ASSERT_TRUE(served);
    EXPECT_EQ(patternDifferences(*served, 0, 0), "");
    const auto half = test::decodePng((*frames)[1]);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 150);
    EXPECT_EQ(half->height, 100);
    EXPECT_EQ(half->at(10, 10), test::Rgb::fromHex(0xFFFFFF));
    EXPECT_EQ(half->at(140, 10), test::Rgb::fromHex(0x000000));
}

// Nothing covers it: the screen shows the window's own pixels and they are taken from there.
TEST_P(WindowCapture, UncoveredWindowComesOutAsItsOwnContent) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto window = patternWindow("300x200+40+60");
    const auto aside = cover("100x100+500+300");
    const auto content = shot({"--window-id", std::to_string(window->id()), "--window-content"});
    ASSERT_TRUE(content);
    EXPECT_EQ(patternDifferences(*content, 0, 0), "");
}

TEST_P(WindowCapture, PartlyOffScreenWindowComesOutWhole) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    // Openbox keeps a window's placement when the client asks for it, off the edge too.
    const auto window = patternWindow("300x200+-120+380");
    const auto content = shot({"--window-id", std::to_string(window->id()), "--window-content"});
    ASSERT_TRUE(content);
    EXPECT_EQ(patternDifferences(*content, 0, 0), "");
}

// The screen, captured before and after a capture of a covered window, is the same: the redirect
// made for the capture is gone, and the cover still shows over the window.
TEST_P(WindowCapture, ScreenIsAsBeforeAfterTheCapture) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto window = patternWindow("300x200+40+60");
    const auto over = cover("200x150+190+110");
    // A compositing manager draws a new window a moment after it is mapped.
    ASSERT_TRUE(test::waitForStillContent(xvfb->display(), {0, 0, 640, 480},
                                          std::chrono::milliseconds(300), test::patience));
    const auto before = shot({});
    ASSERT_TRUE(before);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(shot({"--window-id", std::to_string(window->id())}));
    }
    const auto after = shot({});
    ASSERT_TRUE(after);
    ASSERT_EQ(after->rgba.size(), before->rgba.size());
    EXPECT_TRUE(after->rgba == before->rgba) << "the screen changed";
    EXPECT_EQ(after->at(300, 200), test::Rgb::fromHex(0xFF00FF)) << "the cover is still on top";
}

struct RefusalCase {
    const char* label;
    std::string id; // "hidden": the id of a window that was unmapped
    std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.label;
}

class WindowCaptureRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(WindowCaptureRefusal, SaysWhyAndWritesNothing) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    test::TestWindow window(xvfb.display(), {"--geometry", "300x200+40+60", "--pattern"});
    std::string id = GetParam().id;
    if (id == "hidden") {
        ASSERT_TRUE(window.hide());
        id = std::to_string(window.id());
    }
    const CaptureRun run = runCapture(xvfb.display(), {"--window-id", id});
    EXPECT_EQ(run.status, test::exitCode(1));
    EXPECT_EQ(run.out, "");
    std::string message = GetParam().message;
    if (const std::size_t at = message.find("ID"); at != std::string::npos) {
        message.replace(at, 2, id);
    }
    EXPECT_EQ(run.err, "zentu-capture: " + message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ids, WindowCaptureRefusal,
    testing::Values(
        RefusalCase{"Unknown", "12345",
                    "no open window has the id \"ID\"; --windowlist gives the ids of the windows "
                    "it shows"},
        RefusalCase{"NotANumber", "0x200000",
                    "no open window has the id \"ID\"; --windowlist gives the ids of the windows "
                    "it shows"},
        RefusalCase{"Hidden", "hidden",
                    "window ID is not shown (minimised, or on another desktop): the X server "
                    "keeps no pixels of it"}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Desktops, WindowCapture,
                         testing::Values(Desktop::bare, Desktop::openbox, Desktop::composited),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// A region of the screen: its pixels as the full shot shows them, black outside the display.
struct RegionCase {
    const char* label;
    std::string region;
    std::vector<std::string> size; // extra options
    int width, height;
    // A probe of the PNG and the colour it must have.
    int probeX, probeY;
    std::uint32_t probeRgb;
};
void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << c.label;
}

class RegionCapture : public testing::TestWithParam<RegionCase> {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
        window = std::make_unique<test::TestWindow>(
            xvfb->display(), std::vector<std::string>{"--geometry", "300x200+40+60", "--pattern"});
    }
    static void TearDownTestSuite() {
        window.reset();
        xvfb.reset();
    }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
    static inline std::unique_ptr<test::TestWindow> window;
};

TEST_P(RegionCapture, GivesThatPartOfTheScreen) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const RegionCase& c = GetParam();
    std::vector<std::string> arguments = {"--region", c.region};
    arguments.insert(arguments.end(), c.size.begin(), c.size.end());
    const CaptureRun run = runCapture(xvfb->display(), arguments);
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->at(c.probeX, c.probeY), test::Rgb::fromHex(c.probeRgb));
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionCapture,
    testing::Values(
        // The window's first bar (white) begins at 40,60; its last (black) ends at 340.
        RegionCase{"InsideTheWindow", "300x200+40+60", {}, 300, 200, 0, 0, 0xFFFFFF},
        RegionCase{"LastBar", "300x200+40+60", {}, 300, 200, 299, 10, 0x000000},
        RegionCase{"ScaledToTheSizeAsked",
                   "300x200+40+60",
                   {"--width", "30", "--height", "20"},
                   30,
                   20,
                   0,
                   0,
                   0xFFFFFF},
        RegionCase{
            "PartlyLeftOfTheDisplayIsBlackThere", "100x100+-50+60", {}, 100, 100, 90, 10, 0xFFFFFF},
        RegionCase{"PartlyOutsideKeepsItsSize", "100x100+600+450", {}, 100, 100, 99, 99, 0x000000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RegionCaptureRefusal, OutsideEveryDisplayOrMalformed) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    struct Case {
        std::string region;
        std::string message;
    };
    for (const Case& c :
         {Case{"100x100+700+0", "the region 100x100+700+0 lies outside every display"},
          Case{"100x100", "--region needs WxH+X+Y, as --windowlist gives windows"},
          Case{"0x10+0+0", "--region needs WxH+X+Y, as --windowlist gives windows"}}) {
        const CaptureRun run = runCapture(xvfb.display(), {"--region", c.region});
        EXPECT_EQ(run.status, test::exitCode(1)) << c.region;
        EXPECT_EQ(run.out, "") << c.region;
        EXPECT_EQ(run.err, "zentu-capture: " + c.message + "\n") << c.region;
    }
    // The server form answers the same, and a region of the screen with the size asked.
    const CaptureRun served = runCapture(
        xvfb.display(), {"--server"},
        "regioncapture 700 0 100 100\nregioncapture 1 2 3\nregioncapture 10 20 64 48 32 24\n");
    const auto frames = test::splitReplyFrames(served.out);
    ASSERT_TRUE(frames && frames->size() == 3) << served.err;
    EXPECT_TRUE(test::isErrorReply((*frames)[0]));
    EXPECT_TRUE(test::isErrorReply((*frames)[1]));
    const auto image = test::decodePng((*frames)[2]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 24);
    EXPECT_EQ(served.err, "zentu-capture: the region 100x100+700+0 lies outside every display\n"
                          "zentu-capture: regioncapture: bad args\n");
}

} // namespace
} // namespace zentu::e2e
