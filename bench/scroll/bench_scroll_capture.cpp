// Times whole scrolling captures of a 6000-pixel page in a 1280x1024 Chromium window on a private
// Xvfb, each checked against the same page drawn whole on a very tall screen, and prints a
// markdown table: how the capture ended, rows, rows equal to the reference, wheel turns, seconds,
// rows per second, and the part of the time spent waiting for the page to settle. The page comes
// plain and with every paragraph a link under the pointer (the address bubble a browser shows over
// a hovered link must never end up in the picture); the runs alternate between them so that the
// machine's load falls on both alike.
//   bench_scroll_capture [--runs N]      (default 5 per page)

#include "capture/make_platform.h"
#include "server/scroll_capture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zentu::bench {
namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 1024;
constexpr int pageRows = 6000;
// The anti-aliasing two drawings of the same text may differ by: the capture's own tolerance.
constexpr int tolerance = 24;
constexpr test::RootRect pageArea{0, 0, 1200, 1000};

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Rows [0, rows) of the stitched image equal to the reference screen's, pixel by pixel within the
// tolerance over the stitched width.
int equalRows(const test::DecodedImage& stitched, const ImageView& reference, int rows) {
    int equal = 0;
    const int width = std::min(stitched.width, reference.width);
    for (int y = 0; y < rows && y < stitched.height && y < reference.height; ++y) {
        const std::uint8_t* bgrx = reference.row(y);
        bool same = true;
        for (int x = 0; x < width && same; ++x) {
            const test::Rgb pixel{bgrx[x * 4 + 2], bgrx[x * 4 + 1], bgrx[x * 4]};
            same = test::near(stitched.at(x, y), pixel, tolerance);
        }
        equal += same ? 1 : 0;
    }
    return equal;
}

// A page as Chromium draws it whole on a screen taller than the page.
Result<ImageRef> referenceRendering(const std::string& url) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    test::ChromiumPage browser(tall.display(), url, windowWidth, 6100);
    if (!test::waitForStillContent(tall.display(), pageArea, std::chrono::milliseconds(1500),
                                   std::chrono::seconds(90))) {
        return Error::own("chromium did not show the tall page");
    }
    setenv("DISPLAY", tall.display().c_str(), 1);
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = makePlatform(log);
    ContentReply reply = platform->shareableContent();
    if (!reply.content || reply.content->displays.empty()) {
        return reply.failure();
    }
    const Display& display = reply.content->displays.front();
    return platform->screenshot(display, {}, display.width, display.height);
}

struct Page {
    const char* name;
    std::string url;
    ImageRef reference;
    std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::ChromiumPage> browser;
    std::unique_ptr<Platform> platform;
};

// Back to the top of the page: the wheel turned up far more than the page is long, the pointer
// then back in the middle of the screen (over a link on the page of links).
void scrollToTop(Platform& platform) {
    for (int i = 0; i < 3; ++i) {
        (void)platform.postScroll(windowWidth / 2.0, windowHeight / 2.0, 100 * 120);
    }
    (void)platform.movePointer(windowWidth / 2.0, windowHeight / 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

int run(int runs) {
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE;
    // Declared before the pages: their platforms write to it until they go.
    RecordingDiagnostics platformLog;
    std::vector<Page> pages;
    pages.push_back(Page{"plain", url, {}, {}, {}, {}});
    pages.push_back(Page{"every paragraph a link", url + "#links", {}, {}, {}, {}});
    for (Page& page : pages) {
        Result<ImageRef> reference = referenceRendering(page.url);
        if (!reference) {
            std::fprintf(stderr, "%s\n", reference.error().localizedDescription().c_str());
            return 1;
        }
        page.reference = *reference;
        page.xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{
            std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "x24"});
        page.browser = std::make_unique<test::ChromiumPage>(page.xvfb->display(), page.url,
                                                            windowWidth, windowHeight);
        if (!test::waitForStillContent(page.xvfb->display(), pageArea,
                                       std::chrono::milliseconds(1500), std::chrono::seconds(90))) {
            std::fprintf(stderr, "chromium did not show the page\n");
            return 1;
        }
        setenv("DISPLAY", page.xvfb->display().c_str(), 1);
        page.platform = makePlatform(platformLog);
    }

    std::printf("| app, platform | page | run | stopped because | rows | rows equal to the "
                "reference | turns | seconds | rows/s | settling s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (int round = 0; round < runs; ++round) {
        for (Page& page : pages) {
            Platform& platform = *page.platform;
            scrollToTop(platform);
            RecordingDiagnostics log;
            // The window list shows the kiosk window one pixel short of the screen.
            const ScrollCaptureRequest request{
                platform.mainDisplayId(), 0, 0, windowWidth - 1, windowHeight - 1,
                defaultScrollCaptureSteps};
            ScrollCaptureStats stats;
            Result<ScrolledPage> captured =
                captureByScrolling(platform, log, request, SettleTiming{}, &stats);
            if (!captured) {
                std::fprintf(stderr, "capture failed: %s\n%s",
                             captured.error().localizedDescription().c_str(), log.text().c_str());
                return 1;
            }
            const std::string png(captured->png.begin(), captured->png.end());
            const auto stitched = test::decodePng(png);
            const int equal = stitched ? equalRows(*stitched, page.reference->view(), pageRows) : 0;
            std::printf(
                "| Chromium, X11 | %s | %d | %s | %d | %d of %d (%.2f%%) | %d | %.2f | %.0f "
                "| %.2f |\n",
                page.name, round + 1,
                std::string(analysis::reasonKey(captured->stoppedBecause)).c_str(), captured->rows,
                equal, pageRows, 100.0 * equal / pageRows, captured->steps, seconds(stats.total),
                captured->rows / seconds(stats.total), seconds(stats.settling));
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace
} // namespace zentu::bench

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    return zentu::bench::run(runs);
}
