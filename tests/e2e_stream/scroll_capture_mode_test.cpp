// Scrolling capture end to end on the test window: a tall page with a frozen header, a prompt
// footer and a classic scrollbar, scrolled and stitched by the binary, must equal what the same
// window shows when it is tall enough for the whole page (drawn on a very tall screen).

#include "followed_movements.h"
#include "server_session.h"
#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xvfb_server.h"
#include "whole_page_rendering.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace zentu::e2e {
namespace {

// Compares pages that the capture binary scrolls and stitches with one rendering of the same page
// that needs no scrolling. The reference is drawn once per suite into a static image, and tests
// that check pixels read it after checking the stitched size. Each test starts its own X server,
// opens the test window when it needs a page, then runs the binary either as a single command or
// through a server session. Besides pixels, the tests fix the exit status, the record stored in
// the PNG and the wording on stderr. The last tests cover refused arguments and a window or X
// server that goes away mid-capture.
constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr int pageRows = 3000;
constexpr int headerRows = 40;
constexpr int footerRows = 22;
constexpr int scrollbarColumns = 15;
constexpr int contentWidth = windowWidth - scrollbarColumns;
// 40 + 3000 + 22 = 3062 rows. The log and record checks below spell 3062 out as text, so they must
// change together with these constants.
constexpr int stitchedRows = headerRows + pageRows + footerRows;

std::vector<std::string> pageArguments(int height, int smoothFrames, int redrawDelayMs = 0,
                                       int stepPx = 53) {
    return {"--redraw-delay",
            std::to_string(redrawDelayMs),
            "--geometry",
            std::to_string(windowWidth) + "x" + std::to_string(height) + "+10+10",
            "--class",
            "Reader",
            "--page",
            std::to_string(pageRows),
            "--step",
            std::to_string(stepPx),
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
    return wholePageRendering("1024x" + std::to_string(stitchedRows + 20) + "x24",
                              pageArguments(stitchedRows, 1), contentWidth, stitchedRows);
}

// Counts a row once, however many of its pixels differ. It walks the reference's bounds and reads
// the stitched image at the same coordinates, so callers assert the stitched size first.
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
    // GoogleTest runs this once for each suite that inherits it, so the fixture's own tests and
    // the parameterized pages each render the reference before their first test. Tests only read
    // it afterwards.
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

// Scrolls one page to its end for each case and expects the same image whether the page jumps or
// glides, and whether the area is given or found through the pointer.
TEST_P(ScrollCaptureModePages, StitchedPngEqualsTheWholePage) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const PageCase& c = GetParam();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, c.smoothFrames));
    // Without --region the window under the pointer is taken: Xvfb starts with the pointer in
    // the middle of the screen, over the window.
    std::vector<std::string> arguments{"--scroll-capture"};
    // The region repeats the window's geometry exactly, so both ways of choosing the area must
    // give the same image.
    if (!c.pointerInsteadOfRegion) {
        arguments.insert(arguments.end(), {"--region", "800x600+10+10"});
    }
    const CaptureRun run = runCapture(xvfb.display(), arguments);
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    // Only the beginning is compared, which leaves the number of steps open while still demanding
    // that the capture ended at the end of the page.
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\",\"steps\":")) << *record;
    ASSERT_EQ(stitched->width, contentWidth) << run.err;
    ASSERT_EQ(stitched->height, stitchedRows) << run.err;
    EXPECT_EQ(differingRows(*stitched, reference), 0) << run.err;
    // The first step is a single click, so the measured distance must equal the --step value of
    // 53.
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

// Rows above the footer that differ from the whole page's: a partial page must be its prefix.
int differingRowsAboveTheFooter(const test::DecodedImage& stitched,
                                const test::DecodedImage& reference) {
    int rows = 0;
    for (int y = 0; y < std::min(stitched.height - footerRows, reference.height); ++y) {
        for (int x = 0; x < reference.width; ++x) {
            if (stitched.at(x, y) != reference.at(x, y)) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// An application that redraws late after each wheel click: the capture waits for it; one so
// late that the capture cannot wait for it ends "appTooSlow" with a right prefix of the page.
// Never is part of the page handed back as the whole.
struct LateRedrawCase {
    int delayMs;
    bool mustBeWhole;
    // A window that takes no wheel click in its first moments (an application just started):
    // the capture must not take the clicks it ignored for the end of the content.
    int deafForMs = 0;
};

class ScrollCaptureModeLateRedraws : public ScrollCaptureMode,
                                     public testing::WithParamInterface<LateRedrawCase> {};

TEST_P(ScrollCaptureModeLateRedraws, WholePageOrAnHonestEnd) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    std::vector<std::string> arguments = pageArguments(windowHeight, 1, GetParam().delayMs);
    arguments.insert(arguments.end(), {"--deaf-for", std::to_string(GetParam().deafForMs)});
    test::TestWindow page(xvfb.display(), arguments);
    // The end of a slow application's page is proven with waits in proportion to its answers:
    // the capture takes longer than a test's usual patience.
    auto capture = startCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10"});
    capture->closeStdin();
    CaptureRun run;
    run.status = capture->waitExit(std::chrono::seconds(60));
    run.out = capture->readStdoutToEnd(std::chrono::milliseconds{0});
    run.err = capture->stderrSoFar();
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    std::printf("%s\n%s", record->c_str(), run.err.c_str());
    ASSERT_EQ(stitched->width, contentWidth) << run.err;
    if (GetParam().mustBeWhole || !record->starts_with("{\"stoppedBecause\":\"appTooSlow\"")) {
        ASSERT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        ASSERT_EQ(stitched->height, stitchedRows) << run.err;
        EXPECT_EQ(differingRows(*stitched, reference), 0) << run.err;
        return;
    }
    EXPECT_EQ(run.status, test::exitCode(2)) << run.err;
    EXPECT_LT(stitched->height, stitchedRows) << run.err;
    EXPECT_EQ(differingRowsAboveTheFooter(*stitched, reference), 0) << run.err;
    EXPECT_NE(run.err.find("stopped because the application answered too slowly to tell the end"),
              std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollCaptureModeLateRedraws,
                         testing::Values(LateRedrawCase{300, true}, LateRedrawCase{600, true},
                                         LateRedrawCase{2600, false},
                                         LateRedrawCase{0, false, 5000}),
                         [](const auto& info) {
                             return info.param.deafForMs > 0
                                        ? "deafFor" + std::to_string(info.param.deafForMs) + "ms"
                                        : std::to_string(info.param.delayMs) + "ms";
                         });

// Another window over part of the page window (mapped after it, so in front: Xvfb has no window
// manager). The capture turns the wheel where the page window shows, and leaves the other
// window out of the page except where the first or last screen shows it; when it covers every
// place the wheel could turn, the capture says so. The window over the wheel point lies over the
// scrollbar only: one that also covers page columns beside the scrollbar is cropped with it.
struct CoverCase {
    const char* name;
    // The covering window's geometry, WxH+X+Y.
    const char* geometry;
    // Its rows in the region's view.
    int top;
    int height;
    // Empty: the page must come out whole.
    const char* record;
};

class ScrollCaptureModeCoveredWindow : public ScrollCaptureMode,
                                       public testing::WithParamInterface<CoverCase> {};

TEST_P(ScrollCaptureModeCoveredWindow, TurnsWhereTheWindowShows) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const CoverCase& c = GetParam();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1));
    test::TestWindow cover(xvfb.display(), {"--geometry", c.geometry, "--color", "D04020"});
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10"});
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    if (!std::string(c.record).empty()) {
        EXPECT_EQ(run.status, test::exitCode(2)) << run.err;
        EXPECT_TRUE(record->starts_with(c.record)) << *record << run.err;
        return;
    }
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    ASSERT_EQ(stitched->width, contentWidth) << run.err;
    ASSERT_EQ(stitched->height, stitchedRows) << run.err;
    const int lastScreenTop = stitchedRows - windowHeight;
    int differing = 0;
    for (int y = 0; y < stitchedRows; ++y) {
        const bool underCover =
            (y >= c.top && y < c.top + c.height) ||
            (y >= lastScreenTop + c.top && y < lastScreenTop + c.top + c.height);
        for (int x = 0; x < contentWidth && !underCover; ++x) {
            if (stitched->at(x, y) != reference.at(x, y)) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_EQ(differing, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureModeCoveredWindow,
    testing::Values(CoverCase{"overTheWheelPoint", "10x60+795+280", 270, 60, ""},
                    CoverCase{"awayFromTheWheelPoint", "200x100+100+100", 90, 100, ""},
                    CoverCase{"overEveryWheelPoint", "790x590+15+15", 0, 0,
                              "{\"stoppedBecause\":\"windowCovered\""}),
    [](const auto& info) { return std::string(info.param.name); });

// With two steps allowed the capture stops inside the page, and what was stitched so far must
// still be right and labelled as incomplete.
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
    // Header and page rows sit at the same height in both images, but the footer does not: here it
    // follows page row 961, where the reference still shows page content. So the last 22 rows are
    // left out. Every seventh column is sampled.
    for (int y = 0; y < stitched->height - footerRows; ++y) {
        for (int x = 0; x < contentWidth; x += 7) {
            ASSERT_EQ(stitched->at(x, y), reference.at(x, y)) << "row " << y;
        }
    }
    EXPECT_NE(run.err.find("2 steps, stopped because the step limit was reached\n"),
              std::string::npos)
        << run.err;
}

// The rows of the stitched image above its footer equal the top of the whole page: a right prefix
// (the footer tells the place it was left at, so it differs from the page's last footer).
void expectRightPrefix(const test::DecodedImage& stitched, const test::DecodedImage& whole) {
    ASSERT_EQ(stitched.width, whole.width);
    for (int y = 0; y < stitched.height - footerRows; ++y) {
        for (int x = 0; x < whole.width; x += 3) {
            ASSERT_EQ(stitched.at(x, y), whole.at(x, y)) << "row " << y;
        }
    }
}

// The rows each progress line on standard error tells, in order.
std::vector<int> progressRows(const std::string& err) {
    std::vector<int> rows;
    const std::string key = "zentu-capture: progress {\"started\":true,\"steps\":";
    for (std::size_t at = err.find(key); at != std::string::npos; at = err.find(key, at + 1)) {
        const std::size_t rowsAt = err.find("\"rows\":", at);
        const std::size_t lineEnd = err.find('\n', at);
        if (rowsAt == std::string::npos || rowsAt > lineEnd) {
            ADD_FAILURE() << "progress line without rows: " << err.substr(at, lineEnd - at);
            return rows;
        }
        rows.push_back(std::stoi(err.substr(rowsAt + 7)));
    }
    return rows;
}

struct StopCase {
    const char* name;
    int signal;
    const char* line;
};

class ScrollCaptureModeStops : public ScrollCaptureMode,
                               public testing::WithParamInterface<StopCase> {};

// A host stops a running capture by a signal: the PNG of what was verified, a right prefix of
// the page, exit 2 and the record saying so; progress lines came one per turn before it.
TEST_P(ScrollCaptureModeStops, SignalMidPageWritesTheRightPrefix) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const StopCase& c = GetParam();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 4));
    auto capture = startCapture(xvfb.display(),
                                {"--scroll-capture", "--region", "800x600+10+10", "--progress"});
    ASSERT_TRUE(capture->awaitStderr("zentu-capture: progress {\"started\":true,\"steps\":3,"))
        << capture->stderrSoFar();
    ASSERT_EQ(::kill(capture->pid(), c.signal), 0);
    const std::string out = capture->readStdoutToEnd();
    const std::optional<test::ExitStatus> status = capture->waitExit();
    const std::string& err = capture->stderrSoFar();
    ASSERT_EQ(status, test::exitCode(2)) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    const auto stitched = test::decodePng(out);
    ASSERT_TRUE(stitched) << err;
    EXPECT_LT(stitched->height, stitchedRows) << "stopped before the end";
    const auto record = test::pngText(out, "zentu-scroll-capture");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"stoppedByHost\",")) << *record;
    EXPECT_TRUE(record->ends_with(",\"rows\":" + std::to_string(stitched->height) + "}"))
        << *record;
    expectRightPrefix(*stitched, reference);
    const std::vector<int> rows = progressRows(err);
    ASSERT_GE(rows.size(), 3u) << err;
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << err;
    EXPECT_LE(rows.back() + footerRows, stitched->height) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureModeStops,
    testing::Values(StopCase{"interrupt", SIGINT, "stopping on SIGINT; writing what was captured"},
                    StopCase{"terminate", SIGTERM,
                             "stopping on SIGTERM; writing what was captured"}),
    [](const auto& info) { return std::string(info.param.name); });

// The wheel turns with the pointer parked near the region's right edge, over the scrollbar, where
// it hovers nothing of the page; afterwards the pointer is where the user left it.
TEST_F(ScrollCaptureMode, WheelTurnsOverTheScrollbarAndThePointerComesBack) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    std::vector<std::string> arguments = pageArguments(windowHeight, 1);
    // Makes the window print the "button" lines that the loop below reads.
    arguments.push_back("--record-wheel");
    test::TestWindow page(xvfb.display(), arguments);
    test::XConnection x(xvfb.display());
    // A spot inside the page, away from both the scrollbar and the screen's centre where Xvfb
    // starts the pointer, so a pointer left at either place fails the check after the run.
    x.warpPointer({300, 250});
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10"});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    EXPECT_EQ(x.pointer(), (test::RootPoint{300, 250}));
    int buttons = 0;
    // Ends once no line arrives for 200 ms. Lines that do not report a button are skipped.
    while (const std::optional<std::string> line = page.readLine(std::chrono::milliseconds(200))) {
        if (line->starts_with("button ")) {
            ++buttons;
            // "button N eventX eventY rootX rootY": 10 columns inside the right edge (x 810),
            // halfway down (y 10 + 300).
            EXPECT_TRUE(line->ends_with(" 800 310")) << *line;
        }
    }
    // Without this the position check could pass by never having seen a button line.
    EXPECT_GT(buttons, 3);
}

// Runs the same capture as a server command while a stream is active, then sends two bad requests
// and a good one to the same session.
TEST_F(ScrollCaptureMode, ServerCommandStopsTheStreamAndAnswersWithThePng) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 2));
    const std::string id = std::to_string(displayIds(xvfb.display()).at(0));
    ServerSession server(xvfb.display());
    ASSERT_TRUE(test::isOkReply(server.command("streamstart " + id + " 0 0 200 200 200 200")));
    // The stream must be running before the next command, or there would be nothing for the
    // capture to stop.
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
    // 900 + 800 = 1700 and 700 + 600 = 1300 both exceed the 1024x768 screen. The empty payload is
    // the error reply; the reason appears only on stderr.
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: scrollcapture: the region must lie inside "
                                        "display " +
                                        id + " and be at least 32 x 32\n"),
              std::string::npos);
    // Two of the four region numbers are missing.
    EXPECT_EQ(server.command("scrollcapture " + id + " 10 10"), "");
    EXPECT_NE(server.stderrSoFar().find("zentu-capture: scrollcapture: bad args\n"),
              std::string::npos);
    // An accepted command after two failures shows that the session survived them.
    EXPECT_TRUE(test::isOkReply(server.command("scroll 400 300 120")));
}

// One refused run: the arguments after --scroll-capture, the expected message without its
// "zentu-capture: " prefix and newline, and extra arguments for the X server, which are empty
// unless a case sets them.
struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
    std::vector<std::string> xvfbArguments = {};
};

class ScrollCaptureModeFailures : public testing::TestWithParam<FailureCase> {};

// Compares the whole of stderr, so a second line of output fails the test just as a wrong message
// does.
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
    // Only the first "@" is replaced. Cases without one skip the extra run of the binary that
    // lists the displays.
    if (const auto at = line.find('@'); at != std::string::npos) {
        line.replace(at, 1, std::to_string(displayIds(xvfb.display()).at(0)));
    }
    EXPECT_EQ(run.err, "zentu-capture: " + line + "\n");
}

// No case opens a test window, which is why leaving out --region finds nothing under the pointer.
// The first region ends at 1300x1000 on a 1024x768 screen, and the second is 20 columns wide where
// 32 are needed. The XTEST case uses a valid region, so only the missing extension can stop it.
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
    // Looks for the first step's log line until the patience runs out; the short waitExit serves
    // as the pause between looks.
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
    // Reads at least one line and skips scroll reports, so the loop ends on the window's answer or
    // when no line comes.
    do {
        answer = page.readLine();
    } while (answer && answer->starts_with("scrolled "));
    // A missing answer fails here too, since an empty optional is not equal to "done".
    ASSERT_EQ(answer, "done");
    const auto status = capture->waitExit();
    EXPECT_EQ(status, test::exitCode(1)) << capture->stderrSoFar();
    // No part of a PNG may be written, although at least one step had already been measured.
    EXPECT_TRUE(capture->readStdoutToEnd().empty());
    const std::string log = capture->stderrSoFar();
    EXPECT_NE(log.find("zentu-capture: the window under the region closed during the capture\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("scroll capture done"), std::string::npos) << log;
}

// Kills the X server after the first measured step; the binary must then exit by itself with
// status 1 and no image.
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
    // The text from the last step line onwards holds two newlines: one ends that step line, the
    // other ends the single error line. This relies on a step line being in the log, which the
    // helper waits for.
    EXPECT_EQ(std::count(lastStep.begin(), lastStep.end(), '\n'), 2) << log;
    EXPECT_EQ(log.find("scroll capture done"), std::string::npos) << log;
}

// The status reply's value of a key, as its JSON text ("running", 1840); empty when absent.
std::string statusField(const std::string& status, const std::string& key) {
    const std::string quoted = "\"" + key + "\":";
    const std::size_t at = status.find(quoted);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + quoted.size();
    return status.substr(from, status.find_first_of(",}", from) - from);
}

// Polls the status until the capture has stitched at least `turns` turns; the last status.
std::string awaitTurns(ServerSession& server, int turns) {
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    std::string status;
    while (std::chrono::steady_clock::now() < deadline) {
        status = server.command("scrollcapturestatus");
        const std::string steps = statusField(status, "steps");
        if (statusField(status, "state") != "\"running\"" ||
            (!steps.empty() && std::stoi(steps) >= turns)) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return status;
}

// A host drives a session: start answers at once, a second start is refused, the status and
// its preview tell the progress, and stop answers with the PNG of a right prefix.
TEST_F(ScrollCaptureMode, SessionStoppedByTheHostGivesARightPrefix) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 4));
    const std::string id = std::to_string(displayIds(xvfb.display()).at(0));
    ServerSession server(xvfb.display());
    EXPECT_EQ(server.command("scrollcapturestatus"), "{\"state\":\"none\"}");
    const std::string start = "scrollcapturestart " + id + " 10 10 800 600";
    ASSERT_TRUE(test::isOkReply(server.command(start)));
    EXPECT_TRUE(test::isErrorReply(server.command(start))) << "a second start";
    EXPECT_NE(server.stderrSoFar().find("scrollcapturestart: a scrolling capture is running"),
              std::string::npos);

    const std::string status = awaitTurns(server, 3);
    EXPECT_EQ(statusField(status, "state"), "\"running\"") << status;
    EXPECT_GT(std::stoi(statusField(status, "rows")), windowHeight) << status;
    EXPECT_EQ(statusField(status, "maxRows"), std::to_string(1920 * 102400 / windowWidth))
        << status;
    const std::string preview = server.command("scrollcapturestatus preview");
    const auto newest = test::decodePng(preview);
    ASSERT_TRUE(newest) << server.stderrSoFar();
    EXPECT_EQ(newest->width, contentWidth);
    EXPECT_TRUE(test::pngText(preview, "zentu-scroll-progress")) << "the status rides along";

    const std::string payload = server.command("scrollcapturestop");
    const auto stitched = test::decodePng(payload);
    ASSERT_TRUE(stitched) << server.stderrSoFar();
    EXPECT_LT(stitched->height, stitchedRows);
    const auto record = test::pngText(payload, "zentu-scroll-capture");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"stoppedByHost\",")) << *record;
    expectRightPrefix(*stitched, reference);
    EXPECT_EQ(server.command("scrollcapturestatus"), "{\"state\":\"none\"}");
    EXPECT_TRUE(test::isErrorReply(server.command("scrollcapturestop"))) << "nothing to stop";
}

// A session left to its end answers wait with the whole page; one that runs when a stream
// starts is ended first, with a line, and the stream starts.
TEST_F(ScrollCaptureMode, SessionWaitGivesTheWholePageAndAStreamStartEndsASession) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1));
    const std::string id = std::to_string(displayIds(xvfb.display()).at(0));
    ServerSession server(xvfb.display());
    ASSERT_TRUE(test::isOkReply(
        server.command("scrollcapturestart " + id + " 10 10 800 600 maxsteps=500")));
    const std::string payload = server.command("scrollcapturewait");
    const auto stitched = test::decodePng(payload);
    ASSERT_TRUE(stitched) << server.stderrSoFar();
    EXPECT_TRUE(test::pngText(payload, "zentu-scroll-capture")
                    ->starts_with("{\"stoppedBecause\":\"endOfContent\","));
    ASSERT_EQ(stitched->height, stitchedRows);
    EXPECT_EQ(differingRows(*stitched, reference), 0);

    EXPECT_TRUE(
        test::isErrorReply(server.command("scrollcapturestart " + id + " 10 10 800 600 x=1")))
        << "an unknown option";
    ASSERT_TRUE(test::isOkReply(server.command("scrollcapturestart " + id + " 10 10 800 600")));
    ASSERT_TRUE(test::isOkReply(server.command("streamstart " + id + " 0 0 200 200 200 200")));
    EXPECT_TRUE(
        waitForStderr(server, "stopping the scrolling capture: \"streamstart\" needs the display"));
    EXPECT_TRUE(waitForStderr(server, "stream started"));
    EXPECT_EQ(server.command("scrollcapturestatus"), "{\"state\":\"none\"}");
}

// Polls the status until the capture has placed more movements than `placed` and then none for a
// quiet spell (a scroll of many clicks may reach the window in several draws); the last status.
std::string awaitQuietAfter(ServerSession& server, int placed) {
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    std::string status;
    int quietPolls = 0;
    std::string lastSteps;
    while (std::chrono::steady_clock::now() < deadline && quietPolls < 6) {
        status = server.command("scrollcapturestatus");
        const std::string steps = statusField(status, "steps");
        quietPolls =
            steps == lastSteps && !steps.empty() && std::stoi(steps) > placed ? quietPolls + 1 : 0;
        lastSteps = steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
}

// The host scrolls the window itself with the server's scroll command, by irregular steps and
// once back, while a follow capture only watches: the stitched page equals the whole page.
TEST_F(ScrollCaptureMode, FollowModeStitchesAPageTheHostScrollsByHand) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    // 40 rows a click: twelve clicks (480 rows) stay within the 538 content rows a frame shows.
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1, 0, 40));
    const std::string id = std::to_string(displayIds(xvfb.display()).at(0));
    ServerSession server(xvfb.display());
    ASSERT_TRUE(
        test::isOkReply(server.command("scrollcapturestart " + id + " 10 10 800 600 mode=follow")));
    // The region is watched once the capture has its first frame: scrolling before would not be
    // followed.
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (statusField(server.command("scrollcapturestatus"), "started") != "true" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(server.stderrSoFar().find("follow capture: watching the region; scroll it"),
              std::string::npos)
        << server.stderrSoFar();
    // Down 1, 7, 3 and 12 clicks, one back, then twelve at a time until well past the end.
    const int clicks[] = {1, 7, 3, 12, -1, 12, 12, 12, 12, 12};
    int movements = 0;
    for (const int click : clicks) {
        ASSERT_TRUE(
            test::isOkReply(server.command("scroll 400 300 " + std::to_string(-120 * click))));
        const std::string status = awaitQuietAfter(server, movements);
        ASSERT_EQ(statusField(status, "state"), "\"running\"") << status;
        movements = std::stoi(statusField(status, "steps"));
        if (std::stoi(statusField(status, "rows")) >= stitchedRows - footerRows) {
            break;
        }
    }
    EXPECT_EQ(server.stderrSoFar().find("fits nowhere"), std::string::npos) << server.stderrSoFar();
    // The click back is followed as a movement up. Its number depends on how many frames each
    // scroll took to draw (on a busy machine one scroll may be seen as two movements).
    EXPECT_TRUE(std::regex_search(server.stderrSoFar(),
                                  std::regex("follow capture movement [0-9]+: up 40 px")))
        << server.stderrSoFar();
    const std::string payload = server.command("scrollcapturestop");
    const auto stitched = test::decodePng(payload);
    ASSERT_TRUE(stitched) << server.stderrSoFar();
    EXPECT_TRUE(test::pngText(payload, "zentu-scroll-capture")
                    ->starts_with("{\"stoppedBecause\":\"stoppedByHost\","));
    ASSERT_EQ(stitched->height, stitchedRows) << server.stderrSoFar();
    EXPECT_EQ(differingRows(*stitched, reference), 0) << server.stderrSoFar();
}

// --scroll-capture --follow: the binary turns nothing; another helper scrolls the window (as a
// user would), and SIGINT ends the capture with what it followed, a right prefix of the page.
TEST_F(ScrollCaptureMode, FollowOnTheCommandLineEndsOnSigintWithWhatItFollowed) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(), pageArguments(windowHeight, 1, 0, 40));
    auto capture = startCapture(xvfb.display(), {"--scroll-capture", "--region", "800x600+10+10",
                                                 "--follow", "--progress"});
    ASSERT_TRUE(capture->awaitStderr("follow capture: watching the region; scroll it"))
        << capture->stderrSoFar();
    ServerSession scroller(xvfb.display());
    // Each scroll moves the page 280 rows; on a busy machine it may be drawn over two frames and
    // followed as two movements.
    for (const int scrolls : {1, 2}) {
        ASSERT_TRUE(test::isOkReply(scroller.command("scroll 400 300 -840")));
        ASSERT_TRUE(awaitFollowedTo(*capture, scrolls * 280)) << capture->stderrSoFar();
    }
    // Every movement line has been read once the movements add up; no scroll follows.
    const int followedMovements = followedSoFar(capture->stderrSoFar()).movements;
    ASSERT_EQ(::kill(capture->pid(), SIGINT), 0);
    const std::string out = capture->readStdoutToEnd();
    ASSERT_EQ(capture->waitExit(), test::exitCode(2)) << capture->stderrSoFar();
    const auto stitched = test::decodePng(out);
    ASSERT_TRUE(stitched) << capture->stderrSoFar();
    EXPECT_EQ(
        test::pngText(out, "zentu-scroll-capture"),
        "{\"stoppedBecause\":\"stoppedByHost\",\"steps\":" + std::to_string(followedMovements) +
            ",\"rows\":" + std::to_string(stitched->height) + "}");
    EXPECT_EQ(stitched->height, windowHeight + 2 * 280);
    expectRightPrefix(*stitched, reference);
}

} // namespace
} // namespace zentu::e2e
