// A live stream of a rectangle, seen from the host's side: streamstart answers at once, streamframe
// gives the newest frame as JPEG or PNG at the output size, later frames follow the screen, and
// streamstop ends it.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::e2e {
namespace {

std::string onlyDisplayId(const std::string& display) {
    const auto list =
        nlohmann::json::parse(runCapture(display, {"--displaylist"}).out, nullptr, false);
    if (!list.is_array() || list.size() != 1) {
        return {};
    }
    return std::to_string(list[0].value("id", std::uint64_t{0}));
}

TEST(LiveStream, FramesShowTheRectangleAndFollowItsChanges) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    test::TestWindow window(xvfb.display(),
                            {"--geometry", "200x100+50+60", "--color", "E01010", "--class", "Red"});
    const std::string id = onlyDisplayId(xvfb.display());
    ASSERT_FALSE(id.empty());
    auto server = startCapture(xvfb.display(), {"--server"});
    auto request = [&](const std::string& line) {
        EXPECT_TRUE(server->writeStdin(line + "\n"));
        return test::readReplyFrame(*server).value_or("<no reply>");
    };

    // The window's inner part, streamed at half size.
    ASSERT_TRUE(test::isOkReply(request("streamstart " + id + " 60 70 180 80 90 40")));
    const auto jpeg = test::decodeJpeg(request("streamframe jpeg"));
    ASSERT_TRUE(jpeg) << server->stderrSoFar();
    EXPECT_EQ(jpeg->width, 90);
    EXPECT_EQ(jpeg->height, 40);
    EXPECT_TRUE(test::near(jpeg->at(45, 20), test::Rgb::fromHex(0xE01010), 24));
    const auto png = test::decodePng(request("streamframe"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 90);
    EXPECT_EQ(png->at(45, 20), test::Rgb::fromHex(0xE01010));

    // A frame that shows the change must come; the stream delivers it some time after.
    ASSERT_TRUE(window.setColor(0x10C020));
    bool sawGreen = false;
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (!sawGreen && std::chrono::steady_clock::now() < deadline) {
        const auto frame = test::decodePng(request("streamframe"));
        ASSERT_TRUE(frame);
        sawGreen = frame->at(45, 20) == test::Rgb::fromHex(0x10C020);
    }
    EXPECT_TRUE(sawGreen) << "no frame showed the new colour";

    EXPECT_TRUE(test::isOkReply(request("streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: stream started (90\xc3\x97"
                                         "40)\n"),
              std::string::npos)
        << server->stderrSoFar();
}

TEST(LiveStream, StreamstartWithTooFewArgumentsFails) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"640x480x24"});
    const auto run =
        runCapture(xvfb.display(), {"--server"}, "streamstart 1 0 0 400 300 800\nscroll\n");
    const auto payloads = test::splitReplyFrames(run.out);
    ASSERT_TRUE(payloads && payloads->size() == 2);
    EXPECT_TRUE(test::isErrorReply((*payloads)[0]));
    EXPECT_TRUE(test::isOkReply((*payloads)[1]));
    EXPECT_EQ(run.err, "zentu-capture: streamstart: bad args\n");
}

} // namespace
} // namespace zentu::e2e
