// Scrolling capture of one window by its id: the page comes from the window's own pixels, so a
// window over part of it and a notification that appears over it mid-capture change nothing in
// the page; the wheel still turns where the window shows. On a bare Xvfb and under openbox (a
// frame around the window), from the command line and from the server.

#include "tests/e2e_stream/server_session.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"
#include "tests/xclient/page_image.h"
#include "tests/xclient/page_model.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zentu::e2e {
namespace {

constexpr int pageWidth = 500;
constexpr int viewRows = 360;
constexpr int pageRows = 2400;

std::vector<std::string> pageWindow() {
    return {"--geometry", std::to_string(pageWidth) + "x" + std::to_string(viewRows) + "+30+40",
            "--class",    "Reader",
            "--page",     std::to_string(pageRows),
            "--step",     "53"};
}

// The rows of the stitched page that differ from the page the window draws.
std::vector<int> rowsUnlikeThePage(const test::DecodedImage& stitched) {
    const test::DecodedImage page =
        testwin::pageImage(testwin::PageModel(pageWidth, pageRows), pageWidth);
    std::vector<int> rows;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (stitched.at(x, y) != page.at(x, y)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Waits (bounded) until the capture has measured its first turn.
bool firstTurnMeasured(test::Process& capture) {
    const auto until = std::chrono::steady_clock::now() + test::patience;
    while (capture.stderrSoFar().find("step 1:") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until ||
            capture.waitExit(std::chrono::milliseconds(20))) {
            return false;
        }
    }
    return true;
}

struct WindowScrollCase {
    const char* name;
    bool windowManager;
    bool server;
};

class WindowScrollCapture : public testing::TestWithParam<WindowScrollCase> {};

// A window over the page's left half, away from the wheel point near the right edge, and a
// notification that appears over the page's top once the capture has turned the wheel once.
TEST_P(WindowScrollCapture, CoverAndNotificationChangeNothingInThePage) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const WindowScrollCase& c = GetParam();
    test::XvfbServer xvfb({"800x600x24"});
    if (c.windowManager) {
        xvfb.startWindowManager();
    }
    const test::TestWindow page(xvfb.display(), pageWindow());
    const test::TestWindow cover(
        xvfb.display(), {"--geometry", "240x220+10+120", "--color", "D04020", "--no-focus"});
    const std::string id = std::to_string(page.id());
    std::unique_ptr<ServerSession> server;
    std::unique_ptr<test::Process> capture;
    if (c.server) {
        server = std::make_unique<ServerSession>(xvfb.display());
        ASSERT_TRUE(server->process().writeStdin("windowscrollcapture " + id + "\n"));
    } else {
        capture = startCapture(xvfb.display(), {"--scroll-capture", "--window-id", id});
    }
    test::Process& running = c.server ? server->process() : *capture;
    ASSERT_TRUE(firstTurnMeasured(running)) << running.stderrSoFar();
    const test::TestWindow notification(xvfb.display(),
                                        {"--geometry", "300x70+120+45", "--color", "2040D0",
                                         "--type", "notification", "--above", "--no-focus"});

    std::string png;
    if (c.server) {
        png = test::readReplyFrame(running).value_or("");
    } else {
        EXPECT_EQ(running.waitExit(), test::exitCode(0)) << running.stderrSoFar();
        png = running.readStdoutToEnd();
    }
    const auto stitched = test::decodePng(png);
    ASSERT_TRUE(stitched) << running.stderrSoFar();
    const auto record = test::pngText(png, "zentu-scroll-capture");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    ASSERT_EQ(stitched->width, pageWidth) << running.stderrSoFar();
    ASSERT_EQ(stitched->height, pageRows) << running.stderrSoFar();
    EXPECT_EQ(rowsUnlikeThePage(*stitched), std::vector<int>{}) << running.stderrSoFar();
}

INSTANTIATE_TEST_SUITE_P(Table, WindowScrollCapture,
                         testing::Values(WindowScrollCase{"bareCommandLine", false, false},
                                         WindowScrollCase{"framedCommandLine", true, false},
                                         WindowScrollCase{"framedServer", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wheel still turns on the screen: with the window covered at every place it could turn,
// the capture ends as a region's does, with the page so far and "windowCovered".
TEST(WindowScrollCaptureCovered, EverywhereEndsWithWindowCovered) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"800x600x24"});
    const test::TestWindow page(xvfb.display(), pageWindow());
    const test::TestWindow cover(
        xvfb.display(), {"--geometry", "520x380+20+30", "--color", "D04020", "--no-focus"});
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture", "--window-id", std::to_string(page.id())});
    EXPECT_EQ(run.status, test::exitCode(2)) << run.err;
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"windowCovered\"")) << *record;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> command;
    std::string line;
};

class WindowScrollCaptureRefusals : public testing::TestWithParam<RefusalCase> {};

// Refused with the reason on standard error and no page, on the command line and the server.
TEST_P(WindowScrollCaptureRefusals, SayWhy) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const RefusalCase& c = GetParam();
    test::XvfbServer xvfb({"800x600x24"});
    const test::TestWindow page(xvfb.display(), pageWindow());
    if (c.command.front() != "--server") {
        const CaptureRun run = runCapture(xvfb.display(), c.command);
        EXPECT_EQ(run.status, test::exitCode(1)) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
        return;
    }
    ServerSession server(xvfb.display());
    EXPECT_EQ(server.command(c.command.at(1)), "");
    EXPECT_NE(server.stderrSoFar().find(c.line), std::string::npos) << server.stderrSoFar();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowScrollCaptureRefusals,
    testing::Values(RefusalCase{"unknownIdOnTheCommandLine",
                                {"--scroll-capture", "--window-id", "4242"},
                                "zentu-capture: "},
                    RefusalCase{"unknownIdOnTheServer",
                                {"--server", "windowscrollcapture 4242"},
                                "zentu-capture: windowscrollcapture: "},
                    RefusalCase{"badArguments",
                                {"--server", "windowscrollcapture 4242 many"},
                                "zentu-capture: windowscrollcapture: bad args\n"},
                    RefusalCase{"noId",
                                {"--server", "windowscrollcapture"},
                                "zentu-capture: windowscrollcapture: bad args\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::e2e
