// Scrolling capture end to end on the test window: a tall page with a frozen header, a prompt
// footer and a classic scrollbar, scrolled and stitched by the binary, must equal what the same
// window shows when it is tall enough for the whole page (drawn on a very tall screen).

#include "server_session.h"
#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zentu::e2e {
namespace {

constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int pageRows = 3000;
constexpr int headerRows = 40;
constexpr int footerRows = 22;
constexpr int scrollbarColumns = 15;
constexpr int contentWidth = windowWidth - scrollbarColumns;
constexpr int stitchedRows = headerRows + pageRows + footerRows;

std::vector<std::string> pageArguments(int height, int smoothFrames, int redrawDelayMs = 0) {
    return {"--redraw-delay",
            std::to_string(redrawDelayMs),
            "--geometry",
            std::to_string(windowWidth) + "x" + std::to_string(height) + "+10+10",
            "--class",
            "Reader",
            "--page",
            std::to_string(pageRows),
            "--step",
            "53",
            "--header",
            std::to_string(headerRows),
            "--footer",
            std::to_string(footerRows),
            "--scrollbar",
            std::to_string(scrollbarColumns),
            "--scroll-arrows",
            "--smooth",
            std::to_string(smoothFrames)};
}

// The window drawn whole on a screen tall enough for it, without its scrollbar.
test::DecodedImage referenceRendering() {
    test::XvfbServer tall({"1024x" + std::to_string(stitchedRows + 20) + "x24"});
    test::TestWindow window(tall.display(), pageArguments(stitchedRows, 1));
    const CaptureRun shot = runCapture(tall.display(), {});
    EXPECT_EQ(shot.status, test::exitCode(0)) << shot.err;
    auto screen = test::decodePng(shot.out);
    EXPECT_TRUE(screen);
    test::DecodedImage reference;
    reference.width = contentWidth;
    reference.height = stitchedRows;
    for (int y = 0; y < stitchedRows; ++y) {
        for (int x = 0; x < contentWidth; ++x) {
            const test::Rgb pixel = screen->at(10 + x, 10 + y);
            reference.rgba.insert(reference.rgba.end(), {pixel.r, pixel.g, pixel.b, 255});
        }
    }
    return reference;
}

int differingRows(const test::DecodedImage& stitched, const test::DecodedImage& reference) {
    int rows = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            if (stitched.at(x, y) != reference.at(x, y)) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

class ScrollCaptureMode : public testing::Test {
  protected:
    static void SetUpTestSuite() { reference = referenceRendering(); }
    static inline test::DecodedImage reference;
};

struct PageCase {
    const char* name;
    int smoothFrames;
    bool pointerInsteadOfRegion;
};

class ScrollCaptureModePages : public ScrollCaptureMode,
                               public testing::WithParamInterface<PageCase> {};

TEST_P(ScrollCaptureModePages, StitchedPngEqualsTheWholePage) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const PageCase& c = GetParam();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, c.smoothFrames));
    // Without --region the window under the pointer is taken: Xvfb starts with the pointer in
    // the middle of the screen, over the window.
    std::vector<std::string> arguments{"--scroll-capture"};
    if (!c.pointerInsteadOfRegion) {
        arguments.insert(arguments.end(), {"--region", "800x600+10+10"});
    }
    const CaptureRun run = runCapture(xvfb.display(), arguments);
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\",\"steps\":")) << *record;
    ASSERT_EQ(stitched->width, contentWidth) << run.err;
    ASSERT_EQ(stitched->height, stitchedRows) << run.err;
    EXPECT_EQ(differingRows(*stitched, reference), 0) << run.err;
    EXPECT_NE(run.err.find("zentu-capture: scroll capture step 1: moved 53 px (seam 100.0% equal), "
                           "1 click\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("zentu-capture: scroll capture done: 3062 rows, "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("stopped because the content stopped moving\n"), std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollCaptureModePages,
                         testing::Values(PageCase{"instantScroll", 1, false},
                                         PageCase{"smoothScrollOverSixFrames", 6, false},
                                         PageCase{"windowUnderThePointer", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An application that redraws late after each wheel click: the capture waits for it, or says it
// could not tell, but never hands back part of the page as the whole.
class ScrollCaptureModeLateRedraws : public ScrollCaptureMode,
                                     public testing::WithParamInterface<int> {};

TEST_P(ScrollCaptureModeLateRedraws, WholePageOrAnHonestEnd) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1, GetParam()));
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10"});
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    std::printf("%s\n%s", record->c_str(), run.err.c_str());
    if (record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) {
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        ASSERT_EQ(stitched->height, stitchedRows) << run.err;
        EXPECT_EQ(differingRows(*stitched, reference), 0) << run.err;
    } else {
        EXPECT_EQ(run.status, test::exitCode(2)) << *record << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollCaptureModeLateRedraws, testing::Values(300, 600),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST_F(ScrollCaptureMode, MaxStepsEndsEarlyWithThePageSoFar) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1));
    const CaptureRun run = runCapture(
        xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10", "--max-steps", "2"});
    // Written, but not the whole page: the exit status and the record say so.
    ASSERT_EQ(run.status, test::exitCode(2)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched);
    EXPECT_EQ(test::pngText(run.out, "zentu-scroll-capture"),
              "{\"stoppedBecause\":\"stepLimit\",\"steps\":2,\"rows\":" +
                  std::to_string(stitched->height) + "}");
    // One click, then 7 clicks of 53 px: the page down to row 53 + 371 + 538 (the content rows).
    ASSERT_EQ(stitched->height, headerRows + 53 + 371 + 538 + footerRows) << run.err;
    for (int y = 0; y < stitched->height - footerRows; ++y) {
        for (int x = 0; x < contentWidth; x += 7) {
            ASSERT_EQ(stitched->at(x, y), reference.at(x, y)) << "row " << y;
        }
    }
    EXPECT_NE(run.err.find("2 steps, stopped because the step limit was reached\n"),
              std::string::npos)
        << run.err;
}

// The wheel turns with the pointer parked near the region's right edge, over the scrollbar, where
// it hovers nothing of the page; afterwards the pointer is where the user left it.
TEST_F(ScrollCaptureMode, WheelTurnsOverTheScrollbarAndThePointerComesBack) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    std::vector<std::string> arguments = pageArguments(windowHeight, 1);
    arguments.push_back("--record-wheel");
    test::TestWindow page(xvfb.display(), arguments);
    test::XConnection x(xvfb.display());
    x.warpPointer({300, 250});
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10"});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    EXPECT_EQ(x.pointer(), (test::RootPoint{300, 250}));
    int buttons = 0;
    while (const std::optional<std::string> line = page.readLine(std::chrono::milliseconds(200))) {
        if (line->starts_with("button ")) {
            ++buttons;
            // "button N eventX eventY rootX rootY": 10 columns inside the right edge (x 810),
            // halfway down (y 10 + 300).
            EXPECT_TRUE(line->ends_with(" 800 310")) << *line;
        }
    }
    EXPECT_GT(buttons, 3);
}

TEST_F(ScrollCaptureMode, ServerCommandStopsTheStreamAndAnswersWithThePng) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 2));
    const std::string id = std::to_string(displayIds(xvfb.display()).at(0));
    ServerSession server(xvfb.display());
    ASSERT_TRUE(test::isOkReply(server.command("streamstart " + id + " 0 0 200 200 200 200")));
    ASSERT_TRUE(waitForStderr(server, "stream started"));

    const std::string payload = server.command("scrollcapture " + id + " 10 10 800 600");
    const auto stitched = test::decodePng(payload);
    ASSERT_TRUE(stitched) << server.stderrSoFar();
    const auto record = test::pngText(payload, "zentu-scroll-capture");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    EXPECT_TRUE(record->ends_with(",\"rows\":3062}")) << *record;
    ASSERT_EQ(stitched->height, stitchedRows) << server.stderrSoFar();
    EXPECT_EQ(differingRows(*stitched, reference), 0) << server.stderrSoFar();
    const std::string log = server.stderrSoFar();
    EXPECT_NE(log.find("zentu-capture: stopping orphaned stream before capture\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("zentu-capture: scroll capture done: 3062 rows, "), std::string::npos)
        << log;

    // Failures are error replies with their reason; the server goes on.
    EXPECT_EQ(server.command("scrollcapture " + id + " 900 700 800 600"), "");
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: scrollcapture: the region must lie inside "
                                        "display " +
                                        id + " and be at least 32 x 32\n"),
              std::string::npos);
    EXPECT_EQ(server.command("scrollcapture " + id + " 10 10"), "");
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: scrollcapture: bad args\n"),
              std::string::npos);
    EXPECT_TRUE(test::isOkReply(server.command("scroll 400 300 120")));
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
    std::vector<std::string> xvfbArguments = {};
};

class ScrollCaptureModeFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ScrollCaptureModeFailures, ExitOneWithOneLineAndNoPng) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const FailureCase& c = GetParam();
    test::XvfbServer xvfb({"1024x768x24"}, c.xvfbArguments);
    std::vector<std::string> arguments{"--scroll-capture"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CaptureRun run = runCapture(xvfb.display(), arguments);
    EXPECT_EQ(run.status, test::exitCode(1));
    EXPECT_TRUE(run.out.empty());
    // "@" stands for the display's identifier, which the server picks.
    std::string line = c.line;
    if (const auto at = line.find('@'); at != std::string::npos) {
        line.replace(at, 1, std::to_string(displayIds(xvfb.display()).at(0)));
    }
    EXPECT_EQ(run.err, "zentu-capture: " + line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureModeFailures,
    testing::Values(FailureCase{"regionBeyondTheDisplay",
                                {"--region", "800x600+500+400"},
                                "the region must lie inside display @ and be at least 32 x 32"},
                    FailureCase{"regionTooSmall",
                                {"--region", "20x600+0+0"},
                                "the region must lie inside display @ and be at least 32 x 32"},
                    FailureCase{"regionNotParsed",
                                {"--region", "800x600"},
                                "--region needs WxH+X+Y, as --windowlist gives windows"},
                    FailureCase{
                        "noWindowUnderThePointer",
                        {},
                        "cannot tell which window is under the pointer; give --region WxH+X+Y"},
                    // A wheel nobody receives would look like the end of the content.
                    FailureCase{"wheelNotDelivered",
                                {"--region", "800x600+10+10"},
                                "input was not delivered: the X server has no XTEST extension",
                                {"-extension", "XTEST"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A scroll capture of the test window's page, returned once its first turn was measured.
std::unique_ptr<test::Process> startCaptureAfterFirstTurn(const std::string& display) {
    auto capture = startCapture(display, {"--scroll-capture", "--region", "800x600+10+10"});
    const auto until = std::chrono::steady_clock::now() + test::patience;
    while (capture->stderrSoFar().find("step 1:") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        capture->waitExit(std::chrono::milliseconds(20));
    }
    return capture;
}

TEST(ScrollCaptureModeFaults, WindowClosingMidCaptureIsAnError) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1));
    // Waits for the first measured turn, then takes the window away.
    auto capture = startCaptureAfterFirstTurn(xvfb.display());
    // The window reports each scroll as well; its answer to the hide comes after those.
    ASSERT_TRUE(page.process().writeStdin("hide\n"));
    std::optional<std::string> answer;
    do {
        answer = page.readLine();
    } while (answer && answer->starts_with("scrolled "));
    ASSERT_EQ(answer, "done");
    const auto status = capture->waitExit();
    EXPECT_EQ(status, test::exitCode(1)) << capture->stderrSoFar();
    EXPECT_TRUE(capture->readStdoutToEnd().empty());
    const std::string log = capture->stderrSoFar();
    EXPECT_NE(log.find("zentu-capture: the window under the region closed during the capture\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("scroll capture done"), std::string::npos) << log;
}

TEST(ScrollCaptureModeFaults, ServerGoingAwayIsAnErrorWithOneLine) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1));
    auto capture = startCaptureAfterFirstTurn(xvfb.display());
    xvfb.kill();
    EXPECT_EQ(capture->waitExit(), test::exitCode(1)) << capture->stderrSoFar();
    EXPECT_TRUE(capture->readStdoutToEnd().empty());
    const std::string log = capture->stderrSoFar();
    // Step lines, then exactly one line saying what failed.
    const std::string lastStep = log.substr(log.rfind("scroll capture step "));
    EXPECT_EQ(std::count(lastStep.begin(), lastStep.end(), '\n'), 2) << log;
    EXPECT_EQ(log.find("scroll capture done"), std::string::npos) << log;
}

} // namespace
} // namespace zentu::e2e
