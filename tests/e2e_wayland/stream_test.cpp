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
    // Malformed output makes parse throw and an absent id makes get throw, so the test fails
    // instead of streaming from a made-up display.
    std::string firstDisplayId() {
        return std::to_string(
            Json::parse(capture({"--displaylist"}).out)[0]["id"].get<std::uint32_t>());
    }
    // Reads one reply for each line sent, which keeps commands and replies in step. A missing
    // reply records a failure and gives an empty string, so callers must check the contents before
    // they index into them.
    std::string command(test::Process& server, const std::string& line) {
        EXPECT_TRUE(server.writeStdin(line + "\n"));
        const std::optional<std::string> reply = test::readReplyFrame(server);
        EXPECT_TRUE(reply) << "no reply to " << line << ": " << server.stderrSoFar();
        return reply.value_or("");
    }
    // The compositor has shown a change; the stream's copy of it follows a frame or so later, and
    // a change drawn in steps may show its steps first. Waits until the newest frame differs
    // from `before` and then stays the same over a few polls (bounded by the tests' patience),
    // and gives it.
    std::string awaitNewFrame(test::Process& server, const std::string& before) {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        std::string frame = command(server, "streamframe");
        // Counts polls in a row that equal the poll before them; any change sets it back to 0.
        int unchanged = 0;
        // Both conditions must end: a steady picture that still equals `before` is only the old
        // one. With R as `before`, the polls R R G G G G count 1, 0, 1, 2, 3 and return G. If time
        // runs out, the latest frame is returned even when it is the old one, and the caller's
        // checks must catch that.
        while (std::chrono::steady_clock::now() < deadline && (frame == before || unchanged < 3)) {
            std::this_thread::sleep_for(std::chrono::milliseconds{50});
            std::string next = command(server, "streamframe");
            unchanged = next == frame ? unchanged + 1 : 0;
            frame = std::move(next);
        }
        return frame;
    }
};

TEST_F(WlrootsStream, NewestFrameFollowsTheScreen) {
    const OutputLayout& first = twoOutputs()[0];
    const auto window = openWindow(first.name, {"--color", "CC0000"}, first.width, first.height);
    const auto server = startServer();
    // The last two numbers are the size of the frames: the 400x300 region at 100,100 comes out at
    // half scale as 200x150, so the pixel checked at 100,75 is its centre.
    EXPECT_TRUE(test::isOkReply(
        command(*server, "streamstart " + firstDisplayId() + " 100 100 400 300 200 150")));
    // The encoded bytes are kept as well as the decoded image, because awaitNewFrame compares
    // replies byte for byte.
    const std::string red = command(*server, "streamframe");
    std::optional<test::DecodedImage> frame = test::decodePng(red);
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 150);
    EXPECT_EQ(frame->at(100, 75), Rgb::fromHex(0xCC0000));
    ASSERT_TRUE(window->writeStdin("color 00CC00\n"));
    // Polling starts only after the window has reported the new colour as drawn, so the patience
    // is spent on the stream alone.
    ASSERT_TRUE(awaitLine(*window, "drawn"));
    frame = test::decodePng(awaitNewFrame(*server, red));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->at(100, 75), Rgb::fromHex(0x00CC00));
    EXPECT_TRUE(test::isOkReply(command(*server, "streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    // The escape takes exactly four hex digits, so the 150 after it stays ordinary text.
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: stream started (200\u00d7150)\n"),
              std::string::npos)
        << server->stderrSoFar();
}

TEST_F(WlrootsStream, ScrollFrameOffsetsOnATallPageAreExact) {
    const OutputLayout& first = twoOutputs()[0];
    // 40 pixels per click.
    const auto page = openWindow(first.name, {"--page", "8000:40"}, first.width, first.height);
    const auto server = startServer();
    // The frames have the same size as the region, so an offset measured in the stream equals the
    // page's movement in pixels without scaling.
    EXPECT_TRUE(test::isOkReply(
        command(*server, "streamstart " + firstDisplayId() + " 0 0 " + std::to_string(first.width) +
                             " " + std::to_string(first.height) + " " +
                             std::to_string(first.width) + " " + std::to_string(first.height))));
    std::string shown = command(*server, "streamframe");
    ASSERT_TRUE(test::decodePng(shown));
    // Sets the starting point for the first offset, so it must come before any scrolling.
    EXPECT_TRUE(test::isOkReply(command(*server, "scrollframesetprev")));
    struct Case {
        int amount, offset;
    };
    int position = 0;
    // Each offset is relative to the previous measurement, while the page reports where it stands
    // in total: offsets 40, 120 and 80 go with positions 40, 160 and 240.
    for (const Case& c : {Case{-120, 40}, Case{-360, 120}, Case{-240, 80}}) {
        SCOPED_TRACE(c.amount);
        EXPECT_TRUE(
            test::isOkReply(command(*server, "scroll 640 360 " + std::to_string(c.amount))));
        position += c.offset;
        ASSERT_TRUE(awaitLine(*page, "scrolled " + std::to_string(position)));
        // The page has moved, but the stream may still hold the old frame; measuring before the
        // new one arrives could give 0 or part of the way.
        shown = awaitNewFrame(*server, shown);
        const std::string reply = command(*server, "scrollframe");
        // Guards the reads of bytes 0, 1 and 7 below; an empty reply stops the test here.
        ASSERT_GT(reply.size(), 8u) << server->stderrSoFar();
        // The offset is a signed 16-bit number, high byte first: 0x00 0x78 gives 120. The casts to
        // uint8_t stop a byte of 0x80 or more from being sign-extended over the other one, and the
        // int16_t cast keeps negative offsets negative.
        const int offset = static_cast<std::int16_t>((static_cast<std::uint8_t>(reply[0]) << 8) |
                                                     static_cast<std::uint8_t>(reply[1]));
        EXPECT_EQ(offset, c.offset) << server->stderrSoFar();
        // The lowest bit of byte 7 says whether the offset is valid, so a right number without it
        // still fails.
        EXPECT_EQ(static_cast<std::uint8_t>(reply[7]) & 1, 1) << "offset not valid";
    }
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

} // namespace
} // namespace zentu::wayland_e2e
