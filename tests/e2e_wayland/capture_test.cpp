// Screenshots of each sway output through screencopy: known colours at known places, native and
// scaled; the capture request in server mode and its errors; the notice that the host's windows
// stay in the picture.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <map>
#include <nlohmann/json.hpp>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;
using test::Rgb;

// The colour of the window that fills the second output, opened with "336699".
constexpr std::uint32_t secondOutputRgb = 0x336699;

// The tests share two windows, one filling each output, and a map from output name to display id.
// The ids are taken from the binary's own list, so the tests can name outputs by connector and
// need not assume any numbering.
class WlrootsCapture : public WlrootsTest {
  protected:
    static void SetUpTestSuite() {
        WlrootsTest::SetUpTestSuite();
        // Without a compositor there is nothing to ask for displays, and the map stays empty.
        if (!session) {
            return;
        }
        const Json displays =
            Json::parse(*session->run(session->captureBinary(), {"--displaylist"}));
        for (const Json& display : displays) {
            ids[display["name"].get<std::string>()] = display["id"].get<std::uint32_t>();
        }
    }
    void SetUp() override {
        WlrootsTest::SetUp();
        // The windows are opened by the first test that has a session and then kept; the check of
        // `quadrants` stops later tests from opening them again.
        if (session && !quadrants) {
            const OutputLayout& first = twoOutputs()[0];
            const OutputLayout& second = twoOutputs()[1];
            quadrants = openWindow(first.name, {"--quadrants"}, first.width, first.height);
            solid = openWindow(second.name, {"--color", "336699"}, second.width, second.height);
        }
    }
    static void TearDownTestSuite() {
        // The windows are clients of the compositor, so they are released before the base class's
        // teardown.
        quadrants.reset();
        solid.reset();
        WlrootsTest::TearDownTestSuite();
    }

    static inline std::map<std::string, std::uint32_t> ids;
    static inline std::unique_ptr<test::Process> quadrants;
    static inline std::unique_ptr<test::Process> solid;
};

// libyuv's box filter rounds flat colours by a few levels; a native copy is exact.
constexpr int scalingTolerance = 4;

void expectColour(const test::DecodedImage& image, int x, int y, std::uint32_t rgb, int tolerance) {
    EXPECT_TRUE(test::near(image.at(x, y), Rgb::fromHex(rgb), tolerance))
        << "at " << x << "," << y << ": " << testing::PrintToString(image.at(x, y));
}

// The quadrant colours of the first output's window, checked at the centre of each quadrant.
void expectQuadrants(const test::DecodedImage& image, int tolerance) {
    // The points lie at the quarters, for example 160,90 and 480,270 in a 640x360 picture. That is
    // far from the lines where quadrants meet and scaling blends their colours.
    const int w = image.width, h = image.height;
    expectColour(image, w / 4, h / 4, 0xFF0000, tolerance);
    expectColour(image, 3 * w / 4, h / 4, 0x00FF00, tolerance);
    expectColour(image, w / 4, 3 * h / 4, 0x0000FF, tolerance);
    expectColour(image, 3 * w / 4, 3 * h / 4, 0xFFFF00, tolerance);
}

TEST_F(WlrootsCapture, SingleShotOfEachOutputNativeAndScaled) {
    // An empty `size` means no size arguments, so the picture is expected at the output's own
    // size. "first width only" pins down that a missing height stays native: 320x720, with the
    // proportions not kept.
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> size;
        int width, height;
    };
    const OutputLayout& first = twoOutputs()[0];
    const OutputLayout& second = twoOutputs()[1];
    const Case cases[] = {
        {"first native", first.name, {}, first.width, first.height},
        {"first halved", first.name, {"--width", "640", "--height", "360"}, 640, 360},
        {"first width only", first.name, {"--width", "320"}, 320, first.height},
        {"second native", second.name, {}, second.width, second.height},
        {"second stretched", second.name, {"--width", "300", "--height", "500"}, 300, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--display-id", std::to_string(ids.at(c.output))};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const CaptureRun run = capture(args);
        ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
        const std::optional<test::DecodedImage> image = test::decodePng(run.out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // A native picture must match exactly; just the scaled ones get room for rounding.
        const int tolerance = c.size.empty() ? 0 : scalingTolerance;
        if (c.output == first.name) {
            expectQuadrants(*image, tolerance);
        } else {
            // The second output shows one flat colour, so a single point is enough at any size.
            expectColour(*image, image->width / 2, image->height / 2, secondOutputRgb, tolerance);
        }
    }
}

// The three requests are written in one go and standard input is closed, which lets the server
// finish, so its output can be read to the end and split into replies. They are matched to the
// requests by order.
TEST_F(WlrootsCapture, CaptureRequestAndItsErrors) {
    const std::unique_ptr<test::Process> server = startServer();
    const std::string second = std::to_string(ids.at(twoOutputs()[1].name));
    ASSERT_TRUE(server->writeStdin(second + " 512 384\n" + second + " 0 -5\n" + "7 100 50\n"));
    server->closeStdin();
    const std::optional<std::vector<std::string>> replies =
        test::splitReplyFrames(server->readStdoutToEnd());
    ASSERT_TRUE(replies);
    // The refused request has a reply of its own too; without it the third picture would be taken
    // for the second.
    ASSERT_EQ(replies->size(), 3u);
    const std::optional<test::DecodedImage> scaled = test::decodePng((*replies)[0]);
    ASSERT_TRUE(scaled) << server->stderrSoFar();
    EXPECT_EQ(scaled->width, 512);
    // The centre of the 512x384 picture, which is the 1024x768 output halved.
    expectColour(*scaled, 256, 192, secondOutputRgb, scalingTolerance);
    EXPECT_TRUE(test::isErrorReply((*replies)[1]));
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: invalid output size 0x-5\n"),
              std::string::npos)
        << server->stderrSoFar();
    // An unknown id means the first display.
    const std::optional<test::DecodedImage> fallback = test::decodePng((*replies)[2]);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->width, 100);
    // In the 100x50 picture the top left quadrant is 50x25, so 10,10 is red if it shows the first
    // display; the second would give 336699.
    expectColour(*fallback, 10, 10, 0xFF0000, scalingTolerance);
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

// The window with the host's identifier floats over the quadrants. Two captures go to the same
// server, because the notice has to appear with the first and not be repeated with the second.
TEST_F(WlrootsCapture, HostWindowStaysInThePictureAndTheServerSaysSoOnce) {
    const OutputLayout& first = twoOutputs()[0];
    const std::unique_ptr<test::Process> host = openWindow(
        first.name, {"--app-id", "com.zentu.app", "--size", "300x200", "--color", "00FFFF"}, 300,
        200);
    const std::unique_ptr<test::Process> server = startServer();
    const std::string id = std::to_string(ids.at(first.name));
    ASSERT_TRUE(server->writeStdin(id + "\n" + id + "\n"));
    server->closeStdin();
    const std::optional<std::vector<std::string>> replies =
        test::splitReplyFrames(server->readStdoutToEnd());
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 2u);
    // sway centres a floating window on its output.
    const std::optional<test::DecodedImage> image = test::decodePng((*replies)[0]);
    ASSERT_TRUE(image);
    // The centre, 640,360, is where the four quadrants meet, and none of them is cyan, so this
    // colour can only come from the host window.
    EXPECT_EQ(image->at(first.width / 2, first.height / 2), Rgb::fromHex(0x00FFFF));
    const std::string notice =
        "zentu-capture: this compositor cannot leave the host's windows out\n";
    const std::string& err = server->stderrSoFar();
    const std::size_t at = err.find(notice);
    EXPECT_NE(at, std::string::npos) << err;
    // The search goes on just past the first hit. If there was none, `at + 1` wraps round to 0 and
    // this check passes, leaving the failure to the one above.
    EXPECT_EQ(err.find(notice, at + 1), std::string::npos) << "said more than once: " << err;
}

} // namespace
} // namespace zentu::wayland_e2e
