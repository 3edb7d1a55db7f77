// windowstreamstart: a stream of one window's own pixels that follows the window as it moves and
// resizes, with the frame commands working on it unchanged, and a clear line when it closes. On
// a bare Xvfb (the server's own redirect keeps every window's content) and under openbox.

#include "tests/e2e_stream/server_session.h"
#include "tests/support/reply_frames.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <thread>

namespace zentu::e2e {
namespace {

const test::Rgb magenta = test::Rgb::fromHex(0xFF00FF);

// How many pixels of the image are not `colour`.
int pixelsOtherThan(const test::DecodedImage& image, test::Rgb colour) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            count += image.at(x, y) != colour;
        }
    }
    return count;
}

// Polls streamframe until a frame shows `colour` everywhere; the last frame, else none.
std::optional<test::DecodedImage> frameAllOf(ServerSession& server, test::Rgb colour) {
    std::optional<test::DecodedImage> frame;
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        frame = server.frame();
        if (frame && pixelsOtherThan(*frame, colour) == 0) {
            return frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return frame;
}

class WindowStream : public testing::TestWithParam<bool> {};

TEST_P(WindowStream, FollowsTheWindowUnderACoverAndSaysWhenItCloses) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    if (GetParam()) {
        xvfb.startWindowManager();
    }
    auto window = std::make_unique<test::TestWindow>(
        xvfb.display(),
        std::vector<std::string>{"--geometry", "200x150+40+60", "--color", "10C020"});
    const test::TestWindow cover(
        xvfb.display(), {"--geometry", "400x300+100+100", "--color", "FF00FF", "--no-focus"});
    ServerSession server(xvfb.display());
    const std::string id = std::to_string(window->id());
    ASSERT_TRUE(test::isOkReply(server.command("windowstreamstart " + id + " 200 150 content")));
    ASSERT_TRUE(waitForStderr(server, "zentu-capture: stream started (200\u00d7150)"))
        << server.stderrSoFar();
    const auto green = test::Rgb::fromHex(0x10C020);
    auto frame = frameAllOf(server, green);
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixelsOtherThan(*frame, green), 0) << "the cover shows in the window's stream";

    // Moved under the cover and repainted there: the stream shows the new paint, not the cover.
    test::XConnection x(xvfb.display());
    const std::uint32_t place[] = {250, 200};
    xcb_configure_window(x.get(), window->id(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    x.sync();
    ASSERT_TRUE(window->setColor(0x2040C0));
    frame = frameAllOf(server, test::Rgb::fromHex(0x2040C0));
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixelsOtherThan(*frame, test::Rgb::fromHex(0x2040C0)), 0);
    EXPECT_NE(frame->at(0, 0), magenta);

    // The frame commands work on it as on any stream.
    EXPECT_TRUE(test::isOkReply(server.command("scrollframesetprev")));
    const std::string record = server.command("scrollframe");
    EXPECT_GT(record.size(), 8u);

    const std::uint32_t closedId = window->id();
    window.reset();
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: stream error: the window " +
                                          std::to_string(closedId) + " closed"))
        << server.stderrSoFar();

    EXPECT_TRUE(test::isErrorReply(server.command("windowstreamstart " + id)));
    EXPECT_TRUE(test::isOkReply(server.command("windowstreamstart 12345 100 100")));
    EXPECT_TRUE(waitForStderr(server, "zentu-capture: windowstreamstart failed: no open window "
                                      "has the id \"12345\""))
        << server.stderrSoFar();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowStream, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

} // namespace
} // namespace zentu::e2e
