// Live streams on sway: the newest frame follows the screen, scroll frames measure a tall page
// moved by a known number of pixels per click.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;
using test::Rgb;

class WlrootsStream : public WlrootsTest {
  protected:
    std::string firstDisplayId() {
        return std::to_string(
            Json::parse(capture({"--displaylist"}).out)[0]["id"].get<std::uint32_t>());
    }
    std::string command(test::Process& server, const std::string& line) {
        EXPECT_TRUE(server.writeStdin(line + "\n"));
        const std::optional<std::string> reply = test::readReplyFrame(server);
        EXPECT_TRUE(reply) << "no reply to " << line << ": " << server.stderrSoFar();
        return reply.value_or("");
    }
    // The compositor has shown the change; the stream's copy of it follows within a frame or two.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds{300}); }
};

TEST_F(WlrootsStream, NewestFrameFollowsTheScreen) {
    const OutputLayout& first = twoOutputs()[0];
    const auto window = openWindow(first.name, {"--color", "CC0000"}, first.width, first.height);
    const auto server = startServer();
    EXPECT_TRUE(test::isOkReply(
        command(*server, "streamstart " + firstDisplayId() + " 100 100 400 300 200 150")));
    std::optional<test::DecodedImage> frame = test::decodePng(command(*server, "streamframe"));
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 150);
    EXPECT_EQ(frame->at(100, 75), Rgb::fromHex(0xCC0000));
    ASSERT_TRUE(window->writeStdin("color 00CC00\n"));
    ASSERT_TRUE(awaitLine(*window, "drawn"));
    settle();
    frame = test::decodePng(command(*server, "streamframe"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at(100, 75), Rgb::fromHex(0x00CC00));
    EXPECT_TRUE(test::isOkReply(command(*server, "streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: stream started (200\u00d7150)\n"),
              std::string::npos)
        << server->stderrSoFar();
}

TEST_F(WlrootsStream, ScrollFrameOffsetsOnATallPageAreExact) {
    const OutputLayout& first = twoOutputs()[0];
    // 40 pixels per click.
    const auto page = openWindow(first.name, {"--page", "8000:40"}, first.width, first.height);
    const auto server = startServer();
    EXPECT_TRUE(test::isOkReply(
        command(*server, "streamstart " + firstDisplayId() + " 0 0 " + std::to_string(first.width) +
                             " " + std::to_string(first.height) + " " +
                             std::to_string(first.width) + " " + std::to_string(first.height))));
    ASSERT_TRUE(test::decodePng(command(*server, "streamframe")));
    EXPECT_TRUE(test::isOkReply(command(*server, "scrollframesetprev")));
    struct Case {
        int amount, offset;
    };
    int position = 0;
    for (const Case& c : {Case{-120, 40}, Case{-360, 120}, Case{-240, 80}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_TRUE(
            test::isOkReply(command(*server, "scroll 640 360 " + std::to_string(c.amount))));
        position += c.offset;
        ASSERT_TRUE(awaitLine(*page, "scrolled " + std::to_string(position)));
        settle();
        const std::string reply = command(*server, "scrollframe");
        ASSERT_GT(reply.size(), 8u) << server->stderrSoFar();
        const int offset = static_cast<std::int16_t>((static_cast<std::uint8_t>(reply[0]) << 8) |
                                                     static_cast<std::uint8_t>(reply[1]));
        EXPECT_EQ(offset, c.offset) << server->stderrSoFar();
        EXPECT_EQ(static_cast<std::uint8_t>(reply[7]) & 1, 1) << "offset not valid";
    }
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

} // namespace
} // namespace zentu::wayland_e2e
