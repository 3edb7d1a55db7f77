// The live stream of the real binary on a private Xvfb: frames of windows of known colour, at the
// requested size, following changes; stop, timeouts, the capture request's stop of a stream,
// bad arguments, a second display and the host's windows left out.

#include "server_session.h"
#include "tests/support/randr_monitors.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <chrono>
#include <thread>

namespace zentu::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using test::Rgb;

// The same value as the "208080" given to the suite's window and the left window below, so pixels
// can be compared with it directly.
constexpr std::uint32_t teal = 0x208080;
constexpr std::uint32_t orange = 0xF08020;
constexpr std::uint32_t magenta = 0xFF00FF;

// One X server and one teal window serve the tests of this suite, while each test starts its own
// ServerSession, so a stream never carries over from one test to the next. The window's colour
// does carry over: a test that changes it has to put teal back.
class Stream : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = new test::XvfbServer({"800x600x24"});
        // The window needs the display, and the display list is read from it too, so the X server
        // comes first. `at(0)` throws when the binary lists no display, which fails the suite here
        // and not later with a wrong id.
        window = new test::TestWindow(xvfb->display(), {"--geometry", "200x150+100+100", "--color",
                                                        "208080", "--class", "Teal"});
        mainId = displayIds(xvfb->display()).at(0);
    }
    static void TearDownTestSuite() {
        // The window is a client of the X server, so it goes first.
        delete window;
        delete xvfb;
    }
    // The arguments after the id are the source rectangle (x, y, width, height) and the output
    // size. The rectangle equals the window's geometry, 200x150 at 100,100, so the frame holds the
    // window and no background.
    std::string startOverWindow(ServerSession& server, int outWidth, int outHeight) {
        return server.command("streamstart " + std::to_string(mainId) + " 100 100 200 150 " +
                              std::to_string(outWidth) + " " + std::to_string(outHeight));
    }

    static inline test::XvfbServer* xvfb = nullptr;
    static inline test::TestWindow* window = nullptr;
    static inline std::uint32_t mainId = 0;
};

TEST_F(Stream, FramesShowTheWindowAtTheOutputSizeAndFollowChanges) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_TRUE(window->setColor(teal));
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(startOverWindow(server, 100, 75)));

    const auto png = server.frame();
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 100);
    EXPECT_EQ(png->height, 75);
    // The output is half the source size, so pixel 50,37 lies in the middle of the window. PNG is
    // lossless and the window has one flat colour, so the match must be exact even after scaling.
    EXPECT_EQ(png->at(50, 37), Rgb::fromHex(teal));
    const auto jpeg = server.frame(true);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 100);
    EXPECT_EQ(jpeg->height, 75);
    // JPEG is lossy, so the colour may be off by a few levels.
    EXPECT_TRUE(test::near(jpeg->at(50, 37), Rgb::fromHex(teal), 8))
        << testing::PrintToString(jpeg->at(50, 37));
    // \xC3\x97 is the multiplication sign in UTF-8. The literal is split because a hex escape
    // takes in every hex digit that follows: joined up, the "75" would become part of the escape.
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: stream started (100\xC3\x97"
                                      "75)\n"));
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: excluding 0 zentu app(s) from stream\n"),
              std::string::npos);

    ASSERT_TRUE(window->setColor(orange));
    bool changed = false;
    // Frames taken just after the colour change may still show teal, so new ones are asked for
    // until one is orange or the time is up. A frame that does not decode ends the test at once.
    for (const auto deadline = Clock::now() + test::patience;
         !changed && Clock::now() < deadline;) {
        const auto later = server.frame();
        ASSERT_TRUE(later);
        changed = later->at(50, 37) == Rgb::fromHex(orange);
    }
    EXPECT_TRUE(changed);
    // The window is shared by the suite, so its first colour is put back.
    window->setColor(teal);
}

TEST_F(Stream, AfterStopFramesTimeOutWithoutAStream) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(startOverWindow(server, 200, 150)));
    // A frame is taken before the stop, so the timeout below comes from the stop and not from a
    // stream that never delivered.
    ASSERT_TRUE(server.frame());
    EXPECT_TRUE(test::isOkReply(server.command("streamstop")));
    const auto started = Clock::now();
    EXPECT_TRUE(test::isErrorReply(server.command("streamframe")));
    const double waited = std::chrono::duration<double>(Clock::now() - started).count();
    // The lower bound shows that the server waits for a frame before it gives up, instead of
    // refusing at once; the upper bound shows that the wait ends.
    EXPECT_GE(waited, 3.9);
    EXPECT_LT(waited, 10.0);
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: streamframe: timeout (stream=false)\n"),
              std::string::npos);
}

TEST_F(Stream, ACaptureRequestStopsTheStreamFirst) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(startOverWindow(server, 200, 150)));
    ASSERT_TRUE(server.frame());
    // A line with nothing but a display id is a capture request. Its picture is the whole 800
    // pixel wide display, so the width tells it apart from a frame of the 200 pixel wide stream.
    const auto png = test::decodePng(server.command(std::to_string(mainId)));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 800);
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: stopping orphaned stream before capture\n"),
              std::string::npos);
    EXPECT_TRUE(test::isErrorReply(server.command("scrollframesetprev")));
}

TEST_F(Stream, BadArgumentsGetTheErrorReplyAndKeepTheStream) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(startOverWindow(server, 80, 60)));
    ASSERT_TRUE(server.frame());
    // A valid line has seven numbers. These have none, six, a word as the last, a negative id, and
    // a fraction as the output width. Each must still get a reply, because command() waits for one
    // per line.
    for (const char* line :
         {"streamstart", "streamstart 1 0 0 10 10 10", "streamstart 1 0 0 10 10 10 x",
          "streamstart -1 0 0 10 10 10 10", "streamstart 1 0 0 10 10 1.5 10"}) {
        EXPECT_TRUE(test::isErrorReply(server.command(line))) << line;
    }
    // The bad lines ask for an output width of 10 or less, so a width of 80 shows that the first
    // stream is still the one running.
    const auto frame = server.frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 80);
    const std::string badArgs = "zentu-capture: streamstart: bad args\n";
    std::size_t count = 0;
    // Starting again one character after each hit counts every occurrence; five bad lines must
    // give five messages.
    for (std::size_t at = server.stderrSoFar().find(badArgs); at != std::string::npos;
         at = server.stderrSoFar().find(badArgs, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 5u);
}

TEST_F(Stream, AnOutputSizeThatCannotBeMadeFailsTheStartNotTheServer) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ServerSession server(xvfb->display());
    // The start is answered with an ok reply even for these sizes; the failure shows on standard
    // error alone, which is why the text is checked below.
    for (const char* size : {"0 600", "800 -1", "100000 100000"}) {
        EXPECT_TRUE(test::isOkReply(
            server.command("streamstart " + std::to_string(mainId) + " 0 0 10 10 " + size)));
    }
    // This is the message for the last size. Once it has come, the one for the first size can be
    // looked up without waiting.
    EXPECT_TRUE(waitForStderr(
        server, "zentu-capture: streamstart failed: invalid output size 100000x100000"));
    EXPECT_NE(
        server.stderrSoFar().find("zentu-capture: streamstart failed: invalid output size 0x600"),
        std::string::npos);
    // Any further command with an ok reply will do: it shows that the server outlived the failed
    // starts.
    EXPECT_TRUE(test::isOkReply(server.command("scroll 1 1 0")));
}

TEST_F(Stream, TheHostsWindowsAreLeftOutOfTheFrames) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_TRUE(window->setColor(teal));
    // A host window by identifier over the middle of the teal window, and one that only looks
    // like the host by name (streams leave out by identifier alone).
    test::TestWindow host(xvfb->display(), {"--geometry", "60x50+170+150", "--color", "FF00FF",
                                            "--class", "Helper", "--gtk-app-id", "com.zentu.app"});
    test::TestWindow lookalike(xvfb->display(), {"--geometry", "40x40+110+110", "--color", "F08020",
                                                 "--class", "Zentu", "--instance", "zentu"});
    ServerSession server(xvfb->display());
    ASSERT_TRUE(test::isOkReply(startOverWindow(server, 200, 150)));
    const auto frame = server.frame();
    ASSERT_TRUE(frame);
    // Output and source have the same size, so a frame pixel is the screen position less 100. The
    // host window would cover x 70 to 129 and y 50 to 99, yet no pixel anywhere may be magenta.
    for (int y = 0; y < frame->height; ++y) {
        for (int x = 0; x < frame->width; ++x) {
            ASSERT_NE(frame->at(x, y), Rgb::fromHex(magenta)) << "host pixel at " << x << "," << y;
        }
    }
    // The lookalike covers x 10 to 49 and y 10 to 49 of the frame, clear of the host window, and
    // must be visible.
    EXPECT_EQ(frame->at(20, 20), Rgb::fromHex(orange));
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: excluding 1 zentu app(s) from stream\n"));
}

// Splitting the screen changes the whole X server, so this test runs its own instead of the
// suite's.
TEST(StreamOfASecondDisplay, ShowsThatDisplaysContent) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24"});
    // The helper returns an error text, empty on success.
    ASSERT_EQ(test::splitScreenIntoTwoMonitors(xvfb.display(), 800, 600), "");
    test::TestWindow left(xvfb.display(),
                          {"--geometry", "400x600+0+0", "--color", "208080", "--class", "Left"});
    test::TestWindow right(
        xvfb.display(), {"--geometry", "400x600+400+0", "--color", "F08020", "--class", "Right"});
    const auto ids = displayIds(xvfb.display());
    ASSERT_EQ(ids.size(), 2u);
    ServerSession server(xvfb.display());
    // Both starts ask for the same rectangle, 0 0 100 100, so the colour shows that coordinates
    // count from the chosen display's corner: pixel 50,50 of the second is 450,50 on the screen.
    // The second start also follows without a streamstop, so it has to replace the running stream.
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(test::isOkReply(
            server.command("streamstart " + std::to_string(ids[i]) + " 0 0 100 100 100 100")));
        const auto frame = server.frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->at(50, 50), Rgb::fromHex(i == 0 ? teal : orange)) << "display " << ids[i];
    }
}

} // namespace
} // namespace zentu::e2e
