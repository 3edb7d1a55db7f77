// On a desktop that composites, the host's window leaves nothing behind: not its shadow, not
// its translucent pixels, not the shadow a client draws inside its own window. The desktop is a
// real one: openbox frames the windows, picom composites them and draws its default shadows, and
// hsetroot sets a gradient wallpaper. The single shot and a stream frame taken with the host on
// screen must equal, pixel for pixel, what the compositor shows once the host window is gone.
//
// The kept windows are left without compositor shadows (picom's --shadow-exclude): the shadow a
// kept window casts onto the host's area cannot be known while the host covers that area.

#include "tests/e2e_stream/server_session.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace zentu::e2e {
namespace {

constexpr int screenWidth = 640, screenHeight = 480;
// The host's client rectangle lies over the lower right corner of the window beneath it, and a
// kept window lies above its right edge.
const std::vector<std::string> beneathGeometry = {"--geometry", "300x200+40+60"};
const std::vector<std::string> hostGeometry = {"--geometry", "200x150+250+200"};
const std::vector<std::string> aboveGeometry = {"--geometry", "80x60+430+170"};
constexpr test::RootPoint hostCentre{350, 275};
// Just right of the host's frame, where picom's shadow is dark: picom draws a window's shadow a
// moment after the window itself.
constexpr test::RootPoint hostShadow{458, 300};
constexpr test::RootPoint aboveCentre{470, 200};

struct HostLook {
    const char* label;
    std::vector<std::string> options; // zentu-testwin options of the host window
};
void PrintTo(const HostLook& look, std::ostream* out) {
    *out << look.label;
}

class CompositedDesktop : public testing::TestWithParam<HostLook> {
  protected:
    static void SetUpTestSuite() {
        xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{
            std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
        xvfb->startWindowManager();
        ASSERT_EQ(test::runWithDisplay(xvfb->display(), {"hsetroot", "-add", "#204060", "-add",
                                                         "#C0D0A0", "-gradient", "30"}),
                  0)
            << "hsetroot could not set the wallpaper";
        compositor = test::startCompositor(xvfb->display(),
                                           {"--shadow", "--shadow-exclude", "class_g = 'Kept'"});
        std::vector<std::string> beneathOptions = beneathGeometry;
        beneathOptions.insert(beneathOptions.end(), {"--color", "10C020", "--class", "Kept"});
        beneath = std::make_unique<test::TestWindow>(xvfb->display(), beneathOptions);
    }
    static void TearDownTestSuite() {
        beneath.reset();
        compositor.reset();
        xvfb.reset();
    }

    // Runs `change` and waits until the compositor has drawn its outcome: the screen changed at
    // every probe.
    template <class Change>
    static void waitForCompositor(const std::vector<test::RootPoint>& probes, Change change) {
        test::XConnection x(xvfb->display());
        std::vector<std::uint32_t> before;
        for (const test::RootPoint probe : probes) {
            before.push_back(x.rootPixel(probe).value_or(0));
        }
        change();
        for (std::size_t index = 0; index < probes.size(); ++index) {
            EXPECT_TRUE(x.waitForRootPixelChange(probes[index], before[index], test::patience))
                << "the compositor did not redraw " << probes[index].x << "," << probes[index].y;
        }
    }

    static std::optional<test::DecodedImage> singleShot() {
        const auto run = runCapture(xvfb->display(), {});
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        return test::decodePng(run.out);
    }

    static inline std::unique_ptr<test::XvfbServer> xvfb;
    static inline std::unique_ptr<test::Process> compositor;
    static inline std::unique_ptr<test::TestWindow> beneath;
};

TEST_P(CompositedDesktop, HostLeavesNoTraceInTheShotOrTheStream) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    // The host never takes the focus, so the frame of the window beneath looks the same with the
    // host and without it.
    std::vector<std::string> hostOptions = hostGeometry;
    hostOptions.insert(hostOptions.end(), {"--color", "FF00FF", "--class", "Zentu", "--gtk-app-id",
                                           "com.zentu.app", "--no-focus"});
    hostOptions.insert(hostOptions.end(), GetParam().options.begin(), GetParam().options.end());
    std::unique_ptr<test::TestWindow> host;
    waitForCompositor({hostCentre, hostShadow}, [&] {
        host = std::make_unique<test::TestWindow>(xvfb->display(), hostOptions);
    });
    std::vector<std::string> aboveOptions = aboveGeometry;
    aboveOptions.insert(aboveOptions.end(), {"--color", "2040C0", "--class", "Kept", "--no-focus"});
    std::unique_ptr<test::TestWindow> above;
    waitForCompositor({aboveCentre}, [&] {
        above = std::make_unique<test::TestWindow>(xvfb->display(), aboveOptions);
    });

    const auto shot = singleShot();
    ASSERT_TRUE(shot);
    std::optional<test::DecodedImage> frame;
    {
        ServerSession server(xvfb->display());
        ASSERT_TRUE(test::isOkReply(server.command(
            "streamstart " + std::to_string(displayIds(xvfb->display()).at(0)) + " 0 0 " +
            std::to_string(screenWidth) + " " + std::to_string(screenHeight) + " " +
            std::to_string(screenWidth) + " " + std::to_string(screenHeight))));
        frame = server.frame();
        ASSERT_TRUE(frame);
    }

    waitForCompositor({hostCentre, hostShadow}, [&] { host.reset(); });
    const auto withoutHost = singleShot();
    ASSERT_TRUE(withoutHost);

    EXPECT_EQ(test::pixelDifferences(*shot, *withoutHost), "") << "single shot";
    EXPECT_EQ(test::pixelDifferences(*frame, *withoutHost), "") << "stream frame";
}

INSTANTIATE_TEST_SUITE_P(HostWindows, CompositedDesktop,
                         testing::Values(HostLook{"FramedByTheWindowManager", {}},
                                         HostLook{"Translucent", {"--alpha", "128"}},
                                         HostLook{"ClientSideDecorations",
                                                  {"--client-shadow", "24"}}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zentu::e2e
