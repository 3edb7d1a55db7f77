// Times whole scrolling captures of a 6000-pixel page in a 1280x1024 Chromium window on a private
// Xvfb and prints a markdown table: wheel turns, rows, seconds in all, and the part spent waiting
// for the page to settle, for the default settle periods and for a shorter and a longer quiet
// spell, alternated run by run so that the machine's load falls on each alike.
//   bench_scroll_capture [--runs N]      (default 3 per setting)

#include "capture/make_platform.h"
#include "server/scroll_capture.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/xvfb_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zentu::bench {
namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 1024;

struct Setting {
    const char* name;
    SettleTiming timing;
};

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Back to the top of the page: the wheel turned up far more than the page is long.
void scrollToTop(Platform& platform) {
    for (int i = 0; i < 3; ++i) {
        (void)platform.postScroll(windowWidth / 2.0, windowHeight / 2.0, 100 * 120);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

int run(int runs) {
    test::XvfbServer xvfb(
        {std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "x24"});
    test::ChromiumPage browser(xvfb.display(), std::string("file://") + ZENTU_LONG_PAGE,
                               windowWidth, windowHeight);
    if (!test::waitForStillContent(xvfb.display(), {0, 0, 1200, 1000},
                                   std::chrono::milliseconds(1500), std::chrono::seconds(60))) {
        std::fprintf(stderr, "chromium did not show the page\n");
        return 1;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = makePlatform(log);
    const std::uint32_t display = platform->mainDisplayId();

    // The defaults against a shorter and a longer quiet spell, and against waits half as long
    // again for a first frame and for a second look.
    SettleTiming shortQuiet;
    shortQuiet.quiet = std::chrono::milliseconds(40);
    SettleTiming longQuiet;
    longQuiet.quiet = std::chrono::milliseconds(160);
    SettleTiming longerWaits;
    longerWaits.firstChange = std::chrono::milliseconds(600);
    longerWaits.recheck = std::chrono::milliseconds(400);
    const std::vector<Setting> settings{
        {"defaults: quiet 80, first change 400, recheck 250 ms", SettleTiming{}},
        {"quiet 40 ms", shortQuiet},
        {"quiet 160 ms", longQuiet},
        {"first change 600, recheck 400 ms", longerWaits},
    };

    std::printf(
        "| settle periods | run | turns | rows | seconds | settling s | PNG s and rest |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int round = 0; round < runs; ++round) {
        for (const Setting& setting : settings) {
            scrollToTop(*platform);
            // The window list shows the kiosk window one pixel short of the screen.
            const ScrollCaptureRequest request{
                display, 0, 0, windowWidth - 1, windowHeight - 1, defaultScrollCaptureSteps};
            ScrollCaptureStats stats;
            Result<ScrolledPage> page =
                captureByScrolling(*platform, log, request, setting.timing, &stats);
            if (!page) {
                std::fprintf(stderr, "capture failed: %s\n",
                             page.error().localizedDescription().c_str());
                return 1;
            }
            std::printf("| %s | %d | %d | %d | %.2f | %.2f | %.2f |\n", setting.name, round + 1,
                        page->steps, page->rows, seconds(stats.total), seconds(stats.settling),
                        seconds(stats.total - stats.settling));
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace
} // namespace zentu::bench

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    return zentu::bench::run(runs);
}
