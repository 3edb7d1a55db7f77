// Scaled outputs on headless sway: one at scale 2 beside one at scale 1, one at 1.5 and one at
// 1.25. The display list carries each output's scale and pixel size as sway states them; a
// capture at the display's own pixels is exactly what grim copies of the output; a stream of a
// window's rectangle whose edges fall on half an output pixel gives exactly the window's pixels.

#include "tests/e2e_wayland/compositor_session.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;

// Side by side, logical positions: 1920x1080 at 2 is 960x540 in the layout, at 1.5 1280x720, at
// 1.25 1536x864.
const std::vector<OutputLayout>& scaledOutputs() {
    static const std::vector<OutputLayout> outputs = {
        {"HEADLESS-1", 1920, 1080, 0, 0, 2.0},
        {"HEADLESS-2", 1024, 768, 960, 0, 1.0},
        {"HEADLESS-3", 1920, 1080, 1984, 0, 1.5},
        {"HEADLESS-4", 1920, 1080, 3264, 0, 1.25},
    };
    return outputs;
}

class ScaledOutputs : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            session = CompositorSession::startSway(scaledOutputs(), &whyNoSession);
        } catch (const std::exception& error) {
            whyNoSession = error.what();
        }
    }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override {
        if (!session) {
            if (swayInstalled() || compositorRequired()) {
                FAIL() << "no headless sway: " << whyNoSession;
            }
            GTEST_SKIP() << "skipping the scaled-output tests: " << whyNoSession;
        }
    }

    CaptureRun capture(std::vector<std::string> args) {
        return runCapture(*session, std::move(args));
    }

    // The display list entry of the output, from a fresh --displaylist.
    Json displayNamed(const std::string& name) {
        for (const Json& display : Json::parse(capture({"--displaylist"}).out)) {
            if (display["name"] == name) {
                return display;
            }
        }
        ADD_FAILURE() << "no display " << name;
        return Json::object();
    }

    std::string idOf(const std::string& name) {
        return std::to_string(displayNamed(name)["id"].get<std::uint32_t>());
    }

    // What grim copies of the whole output, at its own pixels.
    std::optional<test::DecodedImage> grimOutput(const std::string& name) {
        const std::optional<std::string> png = session->run("grim", {"-o", name, "-"});
        EXPECT_TRUE(png) << "grim -o " << name << " failed";
        return png ? test::decodePng(*png) : std::nullopt;
    }

    // Waits until the window list shows the window at the root point with the height.
    bool awaitWindowAt(const std::string& appId, int x, int y, int height) {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const Json& listed : Json::parse(capture({"--windowlist"}).out)) {
                if (listed["name"] == appId && listed["x"] == x && listed["y"] == y &&
                    listed["h"] == height) {
                    // The tree is current; the output shows the move from its next frame on.
                    std::this_thread::sleep_for(std::chrono::milliseconds{200});
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds{100});
        }
        return false;
    }

    static inline std::unique_ptr<CompositorSession> session;
    static inline std::string whyNoSession;
};

// The part of `image` inside (x, y, w, h).
test::DecodedImage cropped(const test::DecodedImage& image, int x, int y, int w, int h) {
    test::DecodedImage part;
    part.width = w;
    part.height = h;
    for (int row = y; row < y + h; ++row) {
        const auto start =
            image.rgba.begin() + (static_cast<std::ptrdiff_t>(row) * image.width + x) * 4;
        part.rgba.insert(part.rgba.end(), start, start + static_cast<std::ptrdiff_t>(w) * 4);
    }
    return part;
}

// The first row at which two images of one size differ, or -1 when they are equal.
int firstDifferentRow(const test::DecodedImage& a, const test::DecodedImage& b) {
    for (int row = 0; row < a.height; ++row) {
        for (int column = 0; column < a.width; ++column) {
            if (a.at(column, row) != b.at(column, row)) {
                return row;
            }
        }
    }
    return -1;
}

TEST_F(ScaledOutputs, DisplayListCarriesEachOutputsScaleAndPixelSize) {
    const std::optional<std::string> outputs = session->swaymsg({"-t", "get_outputs", "-r"});
    ASSERT_TRUE(outputs);
    for (const Json& output : Json::parse(*outputs)) {
        SCOPED_TRACE(output["name"].get<std::string>());
        const Json display = displayNamed(output["name"]);
        EXPECT_EQ(display["scale"].get<double>(), output["scale"].get<double>());
        EXPECT_EQ(display["uiScale"].get<double>(), output["scale"].get<double>());
        EXPECT_EQ(display["pw"], output["current_mode"]["width"]);
        EXPECT_EQ(display["ph"], output["current_mode"]["height"]);
        EXPECT_EQ(display["w"], output["rect"]["width"]);
        EXPECT_EQ(display["h"], output["rect"]["height"]);
        EXPECT_EQ(display["x"], output["rect"]["x"]);
        EXPECT_EQ(display["screen"], 0);
    }
}

// Each output, scaled or not: a single shot with --pixels native, and the nativecapture command,
// equal grim's copy of the output pixel for pixel; the default single shot keeps the layout size.
TEST_F(ScaledOutputs, NativeCapturesEqualGrimsCopyOfEachOutput) {
    const auto server = session->start(session->captureBinary(), {"--server"});
    for (const OutputLayout& output : scaledOutputs()) {
        SCOPED_TRACE(output.name);
        const Json display = displayNamed(output.name);
        const std::string id = std::to_string(display["id"].get<std::uint32_t>());
        const std::optional<test::DecodedImage> grim = grimOutput(output.name);
        ASSERT_TRUE(grim);
        ASSERT_EQ(grim->width, output.width);

        const CaptureRun shot = capture({"--display-id", id, "--pixels", "native"});
        ASSERT_EQ(shot.status, test::exitCode(0)) << shot.err;
        const std::optional<test::DecodedImage> native = test::decodePng(shot.out);
        ASSERT_TRUE(native);
        ASSERT_EQ(native->width, grim->width);
        ASSERT_EQ(native->height, grim->height);
        EXPECT_EQ(firstDifferentRow(*native, *grim), -1);

        ASSERT_TRUE(server->writeStdin("nativecapture " + id + "\n"));
        const std::optional<std::string> reply = test::readReplyFrame(*server);
        ASSERT_TRUE(reply) << server->stderrSoFar();
        const std::optional<test::DecodedImage> fromServer = test::decodePng(*reply);
        ASSERT_TRUE(fromServer) << server->stderrSoFar();
        ASSERT_EQ(fromServer->width, grim->width);
        ASSERT_EQ(fromServer->height, grim->height);
        EXPECT_EQ(firstDifferentRow(*fromServer, *grim), -1);

        const std::optional<test::DecodedImage> layout =
            test::decodePng(capture({"--display-id", id}).out);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, display["w"]);
        EXPECT_EQ(layout->height, display["h"]);
    }
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

// A floating 400x300 window placed so that its edges fall on half an output pixel: at 1.25,
// (100, 150) puts its top edge at row 187.5, which sway draws from row 188; at 1.5, (701, 151)
// puts it at column 1051.5 and row 226.5. A stream of the window's rectangle at the size of its
// pixels equals grim's copy of the output cut at the edges rounded one by one: a stream one row
// early would show a row of the desktop on top and lose the window's last row.
TEST_F(ScaledOutputs, WindowStreamsAtHalfPixelEdgesGiveExactlyTheWindowsPixels) {
    const struct {
        const char* output;
        int x, y;
        int pixelX, pixelY, pixelWidth, pixelHeight;
    } cases[] = {
        {"HEADLESS-4", 100, 150, 125, 188, 500, 375},
        {"HEADLESS-3", 701, 151, 1052, 227, 600, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        session->swaymsg({"focus", "output", c.output});
        const std::string appId = std::string("edge-") + c.output;
        const auto window = session->start(session->clientBinary(),
                                           {"--app-id", appId, "--size", "400x300", "--quadrants"});
        ASSERT_TRUE(awaitLine(*window, "drawn 400 300")) << window->stderrSoFar();
        ASSERT_TRUE(session->swaymsg({"[app_id=" + appId + "]", "move", "position",
                                      std::to_string(c.x), std::to_string(c.y)}));
        const Json display = displayNamed(c.output);
        const std::string id = std::to_string(display["id"].get<std::uint32_t>());
        ASSERT_TRUE(awaitWindowAt(appId, display["x"].get<int>() + c.x, c.y, 300));
        const std::optional<test::DecodedImage> grim = grimOutput(c.output);
        ASSERT_TRUE(grim);
        // The window's edges are where sway rounds them: the desktop up to them, the window
        // from them on.
        const int left = c.pixelX, top = c.pixelY;
        const int right = c.pixelX + c.pixelWidth, bottom = c.pixelY + c.pixelHeight;
        EXPECT_NE(grim->at(left + 8, top - 1), grim->at(left + 8, top));
        EXPECT_NE(grim->at(left + 8, bottom - 1), grim->at(left + 8, bottom));
        EXPECT_NE(grim->at(left - 1, top + 8), grim->at(left, top + 8));
        EXPECT_NE(grim->at(right - 1, top + 8), grim->at(right, top + 8));

        const auto server = session->start(session->captureBinary(), {"--server"});
        const std::string rect = std::to_string(c.x) + " " + std::to_string(c.y) + " 400 300 " +
                                 std::to_string(c.pixelWidth) + " " + std::to_string(c.pixelHeight);
        ASSERT_TRUE(server->writeStdin("streamstart " + id + " " + rect + "\nstreamframe\n"));
        ASSERT_TRUE(test::readReplyFrame(*server));
        const std::optional<std::string> frame = test::readReplyFrame(*server);
        ASSERT_TRUE(frame) << server->stderrSoFar();
        const std::optional<test::DecodedImage> streamed = test::decodePng(*frame);
        ASSERT_TRUE(streamed) << server->stderrSoFar();
        ASSERT_EQ(streamed->width, c.pixelWidth);
        ASSERT_EQ(streamed->height, c.pixelHeight);
        EXPECT_EQ(firstDifferentRow(
                      *streamed, cropped(*grim, c.pixelX, c.pixelY, c.pixelWidth, c.pixelHeight)),
                  -1);
        server->closeStdin();
        EXPECT_EQ(server->waitExit(), test::exitCode(0));

        // A single shot of the window's rectangle at the display's own pixels is the same cut;
        // at the layout size it keeps the window list's size.
        const std::string region =
            "400x300+" + std::to_string(display["x"].get<int>() + c.x) + "+" + std::to_string(c.y);
        const CaptureRun native = capture({"--region", region, "--pixels", "native"});
        ASSERT_EQ(native.status, test::exitCode(0)) << native.err;
        const std::optional<test::DecodedImage> shot = test::decodePng(native.out);
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, c.pixelWidth);
        ASSERT_EQ(shot->height, c.pixelHeight);
        EXPECT_EQ(firstDifferentRow(
                      *shot, cropped(*grim, c.pixelX, c.pixelY, c.pixelWidth, c.pixelHeight)),
                  -1);
        const std::optional<test::DecodedImage> layout =
            test::decodePng(capture({"--region", region}).out);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, 400);
        EXPECT_EQ(layout->height, 300);
    }
}

} // namespace
} // namespace zentu::wayland_e2e
