// Captures checked against windows of known content: the single-shot PNG on stdout and the
// server's capture request, both decoded with libspng and compared pixel by pixel.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace zentu::e2e {
namespace {

constexpr std::uint32_t red = 0xE01010;
constexpr std::uint32_t green = 0x10C020;
constexpr std::uint32_t magenta = 0xFF00FF;

// A 640x480 screen with a red window at (50, 60) of 200 by 100 and colour bars at (300, 280) of
// 320 by 160 (eight bars of 40 pixels: white, yellow, cyan, green, magenta, red, blue, black).
class Capture : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"640x480x24"});
        redWindow = std::make_unique<test::TestWindow>(
            xvfb->display(), std::vector<std::string>{"--geometry", "200x100+50+60", "--color",
                                                      "E01010", "--class", "Red"});
        barsWindow = std::make_unique<test::TestWindow>(
            xvfb->display(), std::vector<std::string>{"--geometry", "320x160+300+280", "--pattern",
                                                      "--class", "Bars"});
    }
    static void TearDownTestSuite() {
        barsWindow.reset();
        redWindow.reset();
        xvfb.reset();
    }

    // Checks the full-size capture of the screen against the known windows.
    static void expectKnownContent(const test::DecodedImage& image) {
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_EQ(image.at(50, 60), test::Rgb::fromHex(red));
        EXPECT_EQ(image.at(249, 159), test::Rgb::fromHex(red));
        const std::uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                      0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(image.at(300 + 40 * i + 20, 300), test::Rgb::fromHex(bars[i])) << "bar " << i;
        }
    }

    static inline std::unique_ptr<test::XvfbServer> xvfb;
    static inline std::unique_ptr<test::TestWindow> redWindow;
    static inline std::unique_ptr<test::TestWindow> barsWindow;
};

TEST_F(Capture, SingleShotWritesOnlyThePngOfTheMainDisplay) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(xvfb->display(), {});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(test::hasPngSignature(run.out));
    // The file ends with the IEND chunk: nothing follows the picture.
    EXPECT_EQ(run.out.substr(run.out.size() - 8), std::string("IEND\xae\x42\x60\x82", 8));
    std::string error;
    const auto image = test::decodePng(run.out, &error);
    ASSERT_TRUE(image) << error;
    expectKnownContent(*image);
}

// A size given for one side only keeps the display's own other side (640x480 here).
TEST_F(Capture, SingleShotScalesToTheOutputSize) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    struct SizeCase {
        std::vector<std::string> options;
        int width, height;
    };
    // clang-format off
    const SizeCase cases[] = {
        {{"--width", "320"},                    320, 480},
        {{"--height", "240"},                   640, 240},
        {{"--width", "320", "--height", "240"}, 320, 240},
    };
    // clang-format on
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.options.size() == 2 ? c.options[0] : "both");
        const auto run = runCapture(xvfb->display(), c.options);
        ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
        const auto image = test::decodePng(run.out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // The red window's centre, (150, 110) on the screen, scaled with the screen.
        EXPECT_TRUE(test::near(image->at(150 * c.width / 640, 110 * c.height / 480),
                               test::Rgb::fromHex(red), 8))
            << "centre of red";
    }
}

TEST_F(Capture, SingleShotWithoutDisplayFailsWithOneDiagnosticLine) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto run = runCapture(test::unservedDisplay(), {});
    EXPECT_EQ(run.status, test::exitCode(1));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zentu-capture: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
}

// A misspelt command word is a capture request of the main display, answered with a PNG.
TEST_F(Capture, ServerCaptureRequestAnswersWithPng) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    auto server = startCapture(xvfb->display(), {"--server"});
    for (const char* line : {"SCROLL\n", "streamstrat\n"}) {
        ASSERT_TRUE(server->writeStdin(line));
        const auto reply = test::readReplyFrame(*server);
        ASSERT_TRUE(reply) << line;
        std::string error;
        const auto image = test::decodePng(*reply, &error);
        ASSERT_TRUE(image) << line << ": " << error << "; stderr: " << server->stderrSoFar();
        expectKnownContent(*image);
    }
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

TEST_F(Capture, ServerCapturesListedDisplayAtRequestedSize) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const auto list =
        nlohmann::json::parse(runCapture(xvfb->display(), {"--displaylist"}).out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1 && list[0].contains("id")) << list.dump();
    const std::string id = std::to_string(list[0]["id"].get<std::uint64_t>());
    const auto run = runCapture(xvfb->display(), {"--server"}, id + " 320 240\n" + id + "\n");
    const auto payloads = test::splitReplyFrames(run.out);
    ASSERT_TRUE(payloads && payloads->size() == 2) << run.err;
    const auto scaled = test::decodePng((*payloads)[0]);
    const auto full = test::decodePng((*payloads)[1]);
    ASSERT_TRUE(scaled && full) << run.err;
    EXPECT_EQ(scaled->width, 320);
    EXPECT_EQ(scaled->height, 240);
    expectKnownContent(*full);
}

// The host's own windows never show in a capture: what lies beneath shows instead.
TEST_F(Capture, HostWindowIsLeftOut) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::TestWindow under(
        xvfb->display(), {"--geometry", "300x200+20+240", "--color", "10C020", "--class", "Under"});
    test::TestWindow host(xvfb->display(), {"--geometry", "160x120+60+270", "--color", "FF00FF",
                                            "--class", "Zentu", "--instance", "zentu"});
    const auto run = runCapture(xvfb->display(), {});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    int hostPixels = 0;
    for (int y = 270; y < 390; ++y) {
        for (int x = 60; x < 220; ++x) {
            hostPixels += image->at(x, y) == test::Rgb::fromHex(magenta);
        }
    }
    EXPECT_EQ(hostPixels, 0) << "pixels of the host window in the capture";
    EXPECT_EQ(image->at(25, 245), test::Rgb::fromHex(green)) << "the window beneath is captured";
}

// A display of the second X screen is captured from that screen's root.
TEST(CaptureOnTwoScreens, SecondScreenDisplayShowsItsWindow) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24", "640x480x24"});
    test::TestWindow window(xvfb.display(), {"--screen", "1", "--geometry", "200x100+50+60",
                                             "--color", "E01010", "--class", "Red"});
    const auto list =
        nlohmann::json::parse(runCapture(xvfb.display(), {"--displaylist"}).out, nullptr, false);
    std::string secondId;
    for (const auto& entry : list.is_array() ? list : nlohmann::json::array()) {
        if (entry.value("w", 0) == 640) {
            secondId = std::to_string(entry.value("id", std::uint64_t{0}));
        }
    }
    ASSERT_FALSE(secondId.empty()) << list.dump();
    const auto run = runCapture(xvfb.display(), {"--display-id", secondId});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->at(100, 100), test::Rgb::fromHex(red));
}

// A quarter of the width with a sixth of the height once aborted inside libyuv and took the
// whole process down: as a single shot, as a capture request (the server going with it) and as a
// scaled stream. Each now gives the asked size, with the red window where it belongs.
TEST(CaptureAtQuarterWidth, ScalesWithoutAbortAndTheServerGoesOn) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24"});
    test::TestWindow window(xvfb.display(),
                            {"--geometry", "400x300+0+0", "--color", "E01010", "--class", "Red"});
    const auto expectRedCorner = [](const std::string& bytes, const char* what) {
        std::string error;
        const auto image = test::decodePng(bytes, &error);
        ASSERT_TRUE(image) << what << ": " << error;
        EXPECT_EQ(image->width, 200) << what;
        EXPECT_EQ(image->height, 100) << what;
        EXPECT_TRUE(test::near(image->at(40, 20), test::Rgb::fromHex(red), 8)) << what;
        EXPECT_FALSE(test::near(image->at(160, 80), test::Rgb::fromHex(red), 8)) << what;
    };

    const auto shot = runCapture(xvfb.display(), {"--width", "200", "--height", "100"});
    ASSERT_EQ(shot.status, test::exitCode(0)) << shot.err;
    expectRedCorner(shot.out, "single shot");

    const auto list =
        nlohmann::json::parse(runCapture(xvfb.display(), {"--displaylist"}).out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1 && list[0].contains("id")) << list.dump();
    const std::string id = std::to_string(list[0]["id"].get<std::uint64_t>());
    auto server = startCapture(xvfb.display(), {"--server"});
    const auto captured = test::sendCommand(*server, id + " 200 100");
    ASSERT_TRUE(captured) << "no reply; stderr: " << server->stderrSoFar();
    expectRedCorner(*captured, "capture request");

    const auto started = test::sendCommand(*server, "streamstart " + id + " 0 0 800 600 200 100");
    ASSERT_TRUE(started && test::isOkReply(*started)) << server->stderrSoFar();
    const auto frame = test::sendCommand(*server, "streamframe");
    ASSERT_TRUE(frame) << "no reply; stderr: " << server->stderrSoFar();
    expectRedCorner(*frame, "stream frame");
    const auto stopped = test::sendCommand(*server, "streamstop");
    ASSERT_TRUE(stopped && test::isOkReply(*stopped)) << server->stderrSoFar();
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0)) << server->stderrSoFar();
}

} // namespace
} // namespace zentu::e2e
