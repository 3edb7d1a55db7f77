// Scrolling capture on sway of a page window floating in front of another window of the same
// place: the capture watches the window in front (by an id that lasts as long as the window), so
// the window behind closing changes nothing, and the one in front closing ends it with an error.
// And the pointer: left over the page by an earlier scroll (sway draws it into every copy), it is
// parked at the region's edge before the first frame, so the page comes out without it.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_comparison.h"
#include "tests/xclient/page_image.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::wayland_e2e {
namespace {

class WlrootsScrollCapture : public WlrootsTest {
  protected:
    // The region of the named window in --windowlist, as --region takes it; also checks that
    // the list is front to back (the window in front, opened last, comes first).
    std::string regionOf(const std::string& appId) {
        const CaptureRun list = capture({"--windowlist"});
        const auto windows = nlohmann::json::parse(list.out, nullptr, false);
        EXPECT_TRUE(windows.is_array() && !windows.empty()) << list.out << list.err;
        if (!windows.is_array() || windows.empty()) {
            return {};
        }
        EXPECT_EQ(windows.front().value("name", ""), "front") << list.out;
        for (const auto& window : windows) {
            if (window.value("name", "") == appId) {
                const auto number = [&](const char* key) {
                    return std::to_string(static_cast<int>(window.value(key, 0.0)));
                };
                return number("w") + "x" + number("h") + "+" + number("x") + "+" + number("y");
            }
        }
        ADD_FAILURE() << appId << " is not in the window list: " << list.out;
        return {};
    }

    // Starts the capture of the region and waits until its first turn was measured.
    std::unique_ptr<test::Process> startCaptureAfterFirstTurn(const std::string& region) {
        auto process =
            session->start(session->captureBinary(), {"--scroll-capture", "--region", region});
        const auto until = std::chrono::steady_clock::now() + test::patience;
        while (process->stderrSoFar().find("step 1:") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            process->waitExit(std::chrono::milliseconds(20));
        }
        return process;
    }
};

TEST_F(WlrootsScrollCapture, WindowBehindClosingDoesNotEndTheCaptureOfTheOneInFront) {
    const OutputLayout& first = twoOutputs()[0];
    // Fixed sizes float, centred on the output: the page lies exactly over the other window.
    std::unique_ptr<test::Process> behind = openWindow(
        first.name, {"--app-id", "behind", "--size", "600x400", "--color", "CC3333"}, 600, 400);
    const std::unique_ptr<test::Process> front = openWindow(
        first.name, {"--app-id", "front", "--size", "600x400", "--page", "3000:40"}, 600, 400);
    const std::string region = regionOf("front");
    ASSERT_FALSE(region.empty());

    const auto capturing = startCaptureAfterFirstTurn(region);
    behind.reset();
    const std::string png = capturing->readStdoutToEnd();
    EXPECT_EQ(capturing->waitExit(), test::exitCode(0)) << capturing->stderrSoFar();
    const auto record = test::pngText(png, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capturing->stderrSoFar();
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    const auto stitched = test::decodePng(png);
    ASSERT_TRUE(stitched);
    EXPECT_EQ(stitched->height, 3000) << capturing->stderrSoFar();
}

TEST_F(WlrootsScrollCapture, WindowInFrontClosingEndsTheCaptureWithAnError) {
    const OutputLayout& first = twoOutputs()[0];
    const std::unique_ptr<test::Process> behind = openWindow(
        first.name, {"--app-id", "behind", "--size", "600x400", "--color", "CC3333"}, 600, 400);
    std::unique_ptr<test::Process> front = openWindow(
        first.name, {"--app-id", "front", "--size", "600x400", "--page", "3000:40"}, 600, 400);
    const std::string region = regionOf("front");
    ASSERT_FALSE(region.empty());

    const auto capturing = startCaptureAfterFirstTurn(region);
    front.reset();
    EXPECT_TRUE(capturing->readStdoutToEnd().empty());
    EXPECT_EQ(capturing->waitExit(), test::exitCode(1)) << capturing->stderrSoFar();
    EXPECT_NE(capturing->stderrSoFar().find(
                  "zentu-capture: the window under the region closed during the capture\n"),
              std::string::npos)
        << capturing->stderrSoFar();
}

TEST_F(WlrootsScrollCapture, PointerLeftOverThePageIsParkedBeforeTheFirstFrame) {
    const OutputLayout& first = twoOutputs()[0];
    constexpr int width = 600, height = 400, pageHeight = 3000;
    const std::unique_ptr<test::Process> page = openWindow(
        first.name, {"--app-id", "front", "--size", "600x400", "--page", "3000:40"}, width, height);
    const std::string region = regionOf("front");
    ASSERT_FALSE(region.empty());
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(region.c_str(), "%*dx%*d+%d+%d", &x, &y), 2) << region;
    const auto displays = nlohmann::json::parse(capture({"--displaylist"}).out, nullptr, false);
    ASSERT_TRUE(displays.is_array() && !displays.empty());
    const std::string display = std::to_string(displays.front().value("id", 0LL));
    const test::DecodedImage whole =
        testwin::pageImage(testwin::PageModel(width * 4, pageHeight), width);

    const std::unique_ptr<test::Process> server = startServer();
    // A turn towards the top, where the page is already: nothing moves, and the pointer stays in
    // the middle of the page, drawn there.
    const std::string middle = std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
    ASSERT_EQ(test::sendCommand(*server, "scroll " + middle + " 120"), std::string("\x01", 1));
    const auto shown = test::decodePng(test::sendCommand(*server, display).value_or(""));
    ASSERT_TRUE(shown);
    bool pointerShows = false;
    for (int row = height / 2; row < height / 2 + 16 && !pointerShows; ++row) {
        for (int column = width / 2; column < width / 2 + 8 && !pointerShows; ++column) {
            pointerShows = shown->at(x + column, y + row) != whole.at(column, row);
        }
    }
    // screencopy on sway draws the pointer into every copy; ext-image-copy-capture (sway 1.12)
    // leaves it out as asked. Either way the stitched page must hold no pointer.
    if (!pointerShows) {
        std::cerr << "the copies leave the pointer out: the page is checked without parking\n";
    }

    const std::string request = "scrollcapture " + display + " " + std::to_string(x) + " " +
                                std::to_string(y) + " " + std::to_string(width) + " " +
                                std::to_string(height);
    const auto stitched = test::decodePng(test::sendCommand(*server, request).value_or(""));
    ASSERT_TRUE(stitched) << server->stderrSoFar();
    EXPECT_EQ(stitched->height, pageHeight) << server->stderrSoFar();
    const test::RowComparison rows = test::compareRows(*stitched, whole, 0, 0, pageHeight);
    EXPECT_EQ(rows.equalRows, pageHeight)
        << "first differing rows from "
        << (rows.differingRuns.empty() ? -1 : rows.differingRuns.front().first);
}

// The value of a key in a status reply's JSON; null when absent.
nlohmann::json statusValue(test::Process& server, const std::string& key) {
    const auto status = nlohmann::json::parse(
        test::sendCommand(server, "scrollcapturestatus").value_or(""), nullptr, false);
    return status.is_object() && status.contains(key) ? status[key] : nlohmann::json();
}

// Follow mode on sway: the host scrolls the page window with the scroll command by irregular
// steps and once back, the capture turns nothing and only watches; the page comes out whole.
TEST_F(WlrootsScrollCapture, FollowModeStitchesAPageTheHostScrollsByHand) {
    const OutputLayout& first = twoOutputs()[0];
    constexpr int width = 600, height = 400, pageHeight = 3000;
    const std::unique_ptr<test::Process> page = openWindow(
        first.name, {"--app-id", "front", "--size", "600x400", "--page", "3000:40"}, width, height);
    const std::string region = regionOf("front");
    ASSERT_FALSE(region.empty());
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(region.c_str(), "%*dx%*d+%d+%d", &x, &y), 2) << region;
    const auto displays = nlohmann::json::parse(capture({"--displaylist"}).out, nullptr, false);
    ASSERT_TRUE(displays.is_array() && !displays.empty());
    const std::string display = std::to_string(displays.front().value("id", 0LL));

    const std::unique_ptr<test::Process> server = startServer();
    // 40 rows a click over 400 rows shown: up to nine clicks keep an overlap to verify. The
    // wheel turns 10 pixels inside the right edge, where the pointer sway draws is left out with
    // the columns that do not move; it is put there before the capture starts, so its first
    // appearance is no change the capture must place.
    const std::string point = std::to_string(x + width - 10) + " " + std::to_string(y + height / 2);
    ASSERT_EQ(test::sendCommand(*server, "scroll " + point + " 0"), std::string("\x01", 1));
    ASSERT_EQ(test::sendCommand(*server, "scrollcapturestart " + display + " " + std::to_string(x) +
                                             " " + std::to_string(y) + " " + std::to_string(width) +
                                             " " + std::to_string(height) + " mode=follow"),
              std::string("\x01", 1))
        << server->stderrSoFar();
    const auto until = std::chrono::steady_clock::now() + test::patience;
    while (statusValue(*server, "started") != true && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int placed = 0;
    for (const int clicks : {1, 7, 3, 9, -1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}) {
        ASSERT_EQ(
            test::sendCommand(*server, "scroll " + point + " " + std::to_string(-120 * clicks)),
            std::string("\x01", 1));
        // Until the movement is placed and nothing more moves for a quiet spell; at the end of
        // the page nothing moves, and three seconds without a movement say so.
        int quiet = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (int last = -1; quiet < 12 && std::chrono::steady_clock::now() < deadline;) {
            const int steps = statusValue(*server, "steps").get<int>();
            quiet = steps == last && steps > placed ? quiet + 1 : 0;
            last = steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const int steps = statusValue(*server, "steps").get<int>();
        if (steps == placed) {
            break; // the end of the page: the scroll moved nothing
        }
        placed = steps;
    }
    const std::string png = test::sendCommand(*server, "scrollcapturestop").value_or("");
    const auto stitched = test::decodePng(png);
    ASSERT_TRUE(stitched) << server->stderrSoFar();
    EXPECT_EQ(server->stderrSoFar().find("fits nowhere"), std::string::npos)
        << server->stderrSoFar();
    EXPECT_TRUE(test::pngText(png, "zentu-scroll-capture")
                    .value_or("")
                    .starts_with("{\"stoppedBecause\":\"stoppedByHost\""));
    EXPECT_EQ(stitched->height, pageHeight) << server->stderrSoFar();
    const test::DecodedImage whole =
        testwin::pageImage(testwin::PageModel(width * 4, pageHeight), stitched->width);
    const test::RowComparison rows = test::compareRows(*stitched, whole, 0, 0, pageHeight);
    EXPECT_EQ(rows.equalRows, pageHeight)
        << "first differing rows from "
        << (rows.differingRuns.empty() ? -1 : rows.differingRuns.front().first) << "\n"
        << server->stderrSoFar();
}

} // namespace
} // namespace zentu::wayland_e2e
