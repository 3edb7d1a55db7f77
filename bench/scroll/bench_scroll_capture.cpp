// Times whole scrolling captures of a 6000-pixel page in a 1280x1024 Chromium window, on a private
// Xvfb and (where sway is installed) drawn natively on a private headless sway, each checked
// against the same page drawn whole on a very tall screen or output, and prints a markdown table:
// how the capture ended, rows, rows equal to the reference, wheel turns, seconds, rows per second,
// and the part of the time spent waiting for the page to settle. The page comes plain and with
// every paragraph a link under the pointer (the address bubble a browser shows over a hovered link
// must never end up in the picture); the runs alternate between pages and platforms so that the
// machine's load falls on all alike. The capture runs in this process, as the server runs it.
//   bench_scroll_capture [--runs N] [--x11-only]      (default 5 per page and platform)

#include "capture/encode/png_encoder.h"
#include "capture/make_platform.h"
#include "server/scroll_capture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"
#include "tests/support/xvfb_server.h"
#ifdef ZENTU_BENCH_ON_SWAY
#include "tests/e2e_wayland/real_app_desktop.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zentu::bench {
namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 1024;
constexpr int pageRows = 6000;
constexpr test::RootRect pageArea{0, 0, 1200, 1000};

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A page as Chromium draws it whole on a screen taller than the page, decoded from its PNG (a copy
// of its own, which outlives the screen and the grab's memory).
Result<test::DecodedImage> decodedScreenshot(Platform& platform, const Display& display) {
    Result<ImageRef> screen = platform.screenshot(display, {}, display.width, display.height);
    if (!screen) {
        return screen.error();
    }
    Result<EncodedImage> png = encodePNG((*screen)->view());
    if (!png) {
        return png.error();
    }
    std::optional<test::DecodedImage> decoded =
        test::decodePng(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    if (!decoded) {
        return Error::own("the reference does not decode");
    }
    return std::move(*decoded);
}

Result<test::DecodedImage> referenceRendering(const std::string& url) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    test::ChromiumPage browser(tall.display(), url, windowWidth, 6100);
    // The whole page, not only its top: Chromium paints a tall window tile by tile.
    if (!test::waitForStillContent(tall.display(), {0, 0, 1200, pageRows},
                                   std::chrono::milliseconds(1500), std::chrono::seconds(90))) {
        return Error::own("chromium did not show the tall page");
    }
    setenv("DISPLAY", tall.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = makePlatform(log);
    ContentReply reply = platform->shareableContent();
    if (!reply.content || reply.content->displays.empty()) {
        return reply.failure();
    }
    return decodedScreenshot(*platform, reply.content->displays.front());
}

// One page shown by Chromium on one platform, with the reference and the capture's request.
struct Page {
    const char* app = "";
    const char* name = "";
    std::string url;
    test::DecodedImage reference;
    // What keeps the page on screen: Xvfb and Chromium on it, or a headless sway and Chromium
    // drawing natively there.
    std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::ChromiumPage> browser;
#ifdef ZENTU_BENCH_ON_SWAY
    std::unique_ptr<wayland_e2e::RealAppDesktop> desktop;
    std::unique_ptr<test::Process> waylandBrowser;
#endif
    // The environment its platform reaches the display through (read at every connection).
    std::map<std::string, std::optional<std::string>> environment;
    std::unique_ptr<Platform> platform;
    // The display the window is on, and the capture's request for the window.
    Display display;
    ScrollCaptureRequest request;
    // Rests the pointer in the middle of the page (over a link on the page of links).
    std::function<void()> pointerToMiddle;
};

Page pageOf(const char* app, const char* name, std::string url) {
    Page page;
    page.app = app;
    page.name = name;
    page.url = std::move(url);
    return page;
}

void applyEnvironment(const std::map<std::string, std::optional<std::string>>& environment) {
    for (const auto& [name, value] : environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

// Whether the window shows the top of the page: its first rows, left of the scrollbar, as the
// reference shows them.
bool showsTheTop(Page& page) {
    Result<test::DecodedImage> screen = decodedScreenshot(*page.platform, page.display);
    if (!screen) {
        return false;
    }
    const int left = static_cast<int>(page.request.x);
    const int top = static_cast<int>(page.request.y);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 1200; ++x) {
            if (!test::near(screen->at(left + x, top + y), page.reference.at(x, y), 24)) {
                return false;
            }
        }
    }
    return true;
}

// Back to the top of the page: the wheel turned up far more than the page is long, until the
// window shows the top (a smooth scroll that long may still be running after a while); the pointer
// then back in the middle of the screen. False when the top did not show.
bool scrollToTop(Page& page) {
    applyEnvironment(page.environment);
    bool atTop = false;
    for (int attempt = 0; attempt < 5 && !atTop; ++attempt) {
        for (int i = 0; i < 3; ++i) {
            (void)page.platform->postScroll(windowWidth / 2.0, windowHeight / 2.0, 100 * 120);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        atTop = showsTheTop(page);
    }
    page.pointerToMiddle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return atTop;
}

Status showOnXvfb(Page& page, DiagnosticSink& platformLog) {
    Result<test::DecodedImage> reference = referenceRendering(page.url);
    if (!reference) {
        return reference.error();
    }
    page.reference = std::move(reference).value();
    page.xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "x24"});
    page.browser = std::make_unique<test::ChromiumPage>(page.xvfb->display(), page.url, windowWidth,
                                                        windowHeight);
    if (!test::waitForStillContent(page.xvfb->display(), pageArea, std::chrono::milliseconds(1500),
                                   std::chrono::seconds(90))) {
        return Error::own("chromium did not show the page");
    }
    page.environment = {{"DISPLAY", page.xvfb->display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    applyEnvironment(page.environment);
    page.platform = makePlatform(platformLog);
    // The window list shows the kiosk window one pixel short of the screen.
    ContentReply reply = page.platform->shareableContent();
    if (!reply.content || reply.content->displays.empty()) {
        return reply.failure();
    }
    page.display = reply.content->displays.front();
    page.request = {page.display.id,          0, 0, windowWidth - 1, windowHeight - 1,
                    defaultScrollCaptureSteps};
    Platform& platform = *page.platform;
    page.pointerToMiddle = [&platform] {
        (void)platform.movePointer(windowWidth / 2.0, windowHeight / 2.0);
    };
    return Done{};
}

#ifdef ZENTU_BENCH_ON_SWAY
// The page on a private headless sway (run as its own user when this runs as root), Chromium on
// Wayland; this process's platform reaches the compositor through its socket.
Status showOnSway(Page& page, DiagnosticSink& platformLog) {
    using wayland_e2e::RealAppDesktop;
    std::string why;
    page.desktop = RealAppDesktop::start(&why);
    if (!page.desktop) {
        return Error::own("no headless sway: " + why);
    }
    RealAppDesktop& desktop = *page.desktop;
    {
        const auto tallBrowser = desktop.startChromium(RealAppDesktop::tall(), page.url);
        if (!desktop.awaitDrawnWindow(RealAppDesktop::tall(), "chromium",
                                      std::chrono::milliseconds(1500))) {
            return Error::own("chromium did not show the tall page on sway");
        }
        std::optional<test::DecodedImage> reference = desktop.screenshot(RealAppDesktop::tall());
        if (!reference) {
            return Error::own("no screenshot of the tall output");
        }
        page.reference = std::move(*reference);
    }
    page.waylandBrowser = desktop.startChromium(RealAppDesktop::screen(), page.url);
    const auto window = desktop.awaitDrawnWindow(RealAppDesktop::screen(), "chromium",
                                                 std::chrono::milliseconds(1500));
    if (!window) {
        return Error::own("chromium did not show the page on sway");
    }
    page.environment = desktop.session().environment();
    applyEnvironment(page.environment);
    page.platform = makePlatform(platformLog);
    ContentReply reply = page.platform->shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    for (const Display& display : reply.content->displays) {
        if (display.name == RealAppDesktop::screen().name) {
            page.display = display;
            page.request = {display.id,
                            static_cast<double>(window->x - display.x),
                            static_cast<double>(window->y - display.y),
                            static_cast<double>(window->width),
                            static_cast<double>(window->height),
                            defaultScrollCaptureSteps};
        }
    }
    // No protocol moves the pointer of a Wayland seat from a client without turning the wheel:
    // the compositor puts it there.
    page.pointerToMiddle = [&desktop] { desktop.movePointer(windowWidth / 2, windowHeight / 2); };
    return Done{};
}
#endif

int run(int runs, bool x11Only) {
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE;
    // Declared before the pages: their platforms write to it until they go.
    RecordingDiagnostics platformLog;
    std::vector<Page> pages;
    pages.push_back(pageOf("Chromium, X11", "plain", url));
    pages.push_back(pageOf("Chromium, X11", "every paragraph a link", url + "#links"));
#ifdef ZENTU_BENCH_ON_SWAY
    if (!x11Only) {
        pages.push_back(pageOf("Chromium, sway", "plain", url));
        pages.push_back(pageOf("Chromium, sway", "every paragraph a link", url + "#links"));
    }
#else
    (void)x11Only;
#endif
    for (Page& page : pages) {
        const Status shown =
#ifdef ZENTU_BENCH_ON_SWAY
            std::string(page.app) == "Chromium, sway" ? showOnSway(page, platformLog) :
#endif
                                                      showOnXvfb(page, platformLog);
        if (!shown) {
            std::fprintf(stderr, "%s\n", shown.error().localizedDescription().c_str());
            return 1;
        }
    }

    std::printf("| app, platform | page | run | stopped because | rows | rows equal to the "
                "reference | turns | seconds | rows/s | settling s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (int round = 0; round < runs; ++round) {
        for (Page& page : pages) {
            if (!scrollToTop(page)) {
                std::fprintf(stderr, "%s, %s: the page did not go back to the top\n", page.app,
                             page.name);
                return 1;
            }
            RecordingDiagnostics log;
            ScrollCaptureStats stats;
            Result<ScrolledPage> captured =
                captureByScrolling(*page.platform, log, page.request, SettleTiming{}, &stats);
            if (!captured) {
                std::fprintf(stderr, "capture failed: %s\n%s",
                             captured.error().localizedDescription().c_str(), log.text().c_str());
                return 1;
            }
            const std::string png(captured->png.begin(), captured->png.end());
            const auto stitched = test::decodePng(png);
            const test::RowComparison rows =
                stitched ? test::compareRows(*stitched, page.reference, 0, 0, pageRows)
                         : test::RowComparison{};
            const int equal = rows.equalRows;
            if (equal < pageRows * 99 / 100) {
                std::fprintf(stderr, "%s, %s, run %d:\n%s", page.app, page.name, round + 1,
                             log.text().c_str());
            }
            for (const auto& [first, last] : rows.differingRuns) {
                std::fprintf(stderr, "%s, %s, run %d: rows %d-%d differ\n", page.app, page.name,
                             round + 1, first, last);
            }
            std::printf(
                "| %s | %s | %d | %s | %d | %d of %d (%.2f%%) | %d | %.2f | %.0f | %.2f |\n",
                page.app, page.name, round + 1,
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
    bool x11Only = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--x11-only") == 0) {
            x11Only = true;
        }
    }
    return zentu::bench::run(runs, x11Only);
}
