// Times whole scrolling captures of three applications, on a private Xvfb and (where sway is
// installed) drawing natively on a private headless sway, each checked against the same document
// drawn whole on a very tall screen or output, and prints a markdown table: how the capture ended,
// rows, rows equal to the reference, wheel turns, seconds, rows per second, and the part of the
// time spent waiting for the content to settle.
// - chromium: a 6000-pixel page in a 1280x1024 Chromium window, plain and with every paragraph a
//   link under the pointer (the address bubble a browser shows over a hovered link must never end
//   up in the picture); the wheel takes it back to the top between runs.
// - firefox: the plain page in a 1280x1024 Firefox ESR kiosk window (on sway drawing natively), a
//   throwaway profile whose user.js turns off first-run pages, telemetry, session restore and the
//   default-browser check and leaves smooth scrolling as Firefox ships it; the reference is
//   Firefox's own, on the tall screen or output. The wheel takes it back to the top between runs,
//   and Firefox is started again when the top does not show.
// - pager: a man page in less, in xterm on Xvfb and in foot on sway, three lines per wheel click;
//   the terminal is started again between runs, so that less shows the top. The prompt's row is
//   left out of the comparison (it names the line at the top).
// - pages: the test pages that behave like real sites (a floating button, a chat bubble and a
//   consent banner; a table whose head sticks; pictures that fade in as they load; a dark
//   line-numbered listing; animated widgets; a page wider than the window) in the same Chromium
//   window on Xvfb and, when it is installed, in the same Firefox window, each against the same
//   page in the same browser in a window as tall as the page (and Chromium's horizontal
//   scrollbar); what floats over the last screen is left out of the comparison, and animated
//   widgets show another moment in the reference.
// The runs alternate between pages, applications and platforms so that the machine's load falls
// on all alike. The capture runs in this process, as the server runs it.
//   bench_scroll_capture [--runs N] [--x11-only] [--apps chromium,firefox,pager,pages]
//       (default 5 runs per page and platform, the first three applications)
// Peak memory is the bench process's peak resident size once the capture has run (it holds
// every page's decoded reference too).

#include "capture/display_screenshot.h"
#include "capture/encode/png_encoder.h"
#include "capture/make_platform.h"
#include "scrolling/scroll_capture.h"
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
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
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

// This process's platform on an Xvfb display, writing to the log.
std::unique_ptr<Platform> platformOn(const std::string& display, DiagnosticSink& log) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return makePlatform(log);
}

Result<Display> firstDisplay(Platform& platform) {
    ContentReply reply = platform.shareableContent();
    if (!reply.content || reply.content->displays.empty()) {
        return reply.failure();
    }
    return reply.content->displays.front();
}

Result<test::DecodedImage> wholeScreen(Platform& platform) {
    Result<Display> display = firstDisplay(platform);
    if (!display) {
        return display.error();
    }
    return decodedScreenshot(platform, *display);
}

// The bounds of the first window of the named application in the platform's window list.
std::optional<test::RootRect> windowNamed(Platform& platform, const std::string& name) {
    for (const WindowListEntry& entry : platform.onScreenWindowList()) {
        if (entry.ownerName == name && entry.bounds) {
            const WindowListEntry::Bounds& bounds = *entry.bounds;
            return test::RootRect{static_cast<int>(bounds.x.value_or(0)),
                                  static_cast<int>(bounds.y.value_or(0)),
                                  static_cast<int>(bounds.width.value_or(0)),
                                  static_cast<int>(bounds.height.value_or(0))};
        }
    }
    return std::nullopt;
}

// Waits until the whole page shows on a tall screen, not only its top: a browser paints a tall
// window tile by tile.
bool showsWholePage(const std::string& display) {
    return test::waitForStillContent(display, {0, 0, 1200, pageRows},
                                     std::chrono::milliseconds(1500), std::chrono::seconds(90));
}

// The tall screen once the browser on it shows the whole page.
Result<test::DecodedImage> wholeTallPage(const test::XvfbServer& tall, const std::string& browser) {
    if (!showsWholePage(tall.display())) {
        return Error::own(browser + " did not show the tall page");
    }
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = platformOn(tall.display(), log);
    return wholeScreen(*platform);
}

Result<test::DecodedImage> firefoxReferenceRendering(const std::string& url) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    Result<std::unique_ptr<test::FirefoxPage>> browser =
        test::FirefoxPage::start(tall.display(), url, windowWidth, 6100);
    if (!browser) {
        return browser.error();
    }
    return wholeTallPage(tall, "firefox");
}

Result<test::DecodedImage> referenceRendering(const std::string& url) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    test::ChromiumPage browser(tall.display(), url, windowWidth, 6100);
    return wholeTallPage(tall, "chromium");
}

// Drawn before any animated widget of a test page: waited on until it stays the same.
constexpr test::RootRect testPageStillPart{0, 0, 1000, 500};

// The rows Chromium's classic horizontal scrollbar takes below a page wider than the window
// (Firefox's overlay one takes none).
constexpr int chromiumScrollbarRows = 15;

bool isWideTestPage(const std::string& url) {
    return url.find("wide_page") != std::string::npos;
}

// The tall screen once a browser on it shows a test page's still part.
Result<test::DecodedImage> settledTestPage(const test::XvfbServer& tall,
                                           const std::string& browser) {
    if (!test::waitForStillContent(tall.display(), testPageStillPart,
                                   std::chrono::milliseconds(1500), std::chrono::seconds(90))) {
        return Error::own(browser + " did not show the tall test page");
    }
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = platformOn(tall.display(), log);
    return wholeScreen(*platform);
}

// A test page in a window as tall as the page (so that what is fixed to the bottom of the window
// lies over the page's last rows, as in the scrolled window), once its still part settled; `rows`
// leaves room for a classic horizontal scrollbar below the page.
Result<test::DecodedImage> testPageReference(const std::string& url, int rows) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    test::ChromiumPage browser(tall.display(), url, windowWidth, rows);
    return settledTestPage(tall, "chromium");
}

Result<test::DecodedImage> firefoxTestPageReference(const std::string& url) {
    test::XvfbServer tall({std::to_string(windowWidth) + "x6100x24"});
    Result<std::unique_ptr<test::FirefoxPage>> browser =
        test::FirefoxPage::start(tall.display(), url, windowWidth, pageRows);
    if (!browser) {
        return browser.error();
    }
    return settledTestPage(tall, "firefox");
}

// The man page whole in xterm on a very tall screen, and where its window is there.
struct TallTerminal {
    test::DecodedImage screen;
    test::RootRect window;
};

Result<TallTerminal> xtermReferenceRendering(int lines) {
    test::XvfbServer tall({test::tallManPageScreen(lines)});
    test::ManPageTerminal terminal(tall.display(), ZENTU_LONG_MANUAL, test::manPageColumns,
                                   test::tallManPageRows(lines));
    if (!test::waitForStillContent(tall.display(), test::manPageTextArea,
                                   std::chrono::milliseconds(1000), std::chrono::seconds(90))) {
        return Error::own("xterm did not show the whole man page");
    }
    RecordingDiagnostics log;
    const std::unique_ptr<Platform> platform = platformOn(tall.display(), log);
    const std::optional<test::RootRect> window = windowNamed(*platform, "XTerm");
    if (!window) {
        return Error::own("no xterm window on the tall screen");
    }
    Result<test::DecodedImage> screen = wholeScreen(*platform);
    if (!screen) {
        return screen.error();
    }
    return TallTerminal{std::move(screen).value(), *window};
}

// One document shown by one application on one platform, with the reference and the capture's
// request.
struct Page {
    const char* app = "";
    const char* name = "";
    std::string url;
    // Starts the application showing the page and aims the capture at its window.
    Status (*show)(Page&, DiagnosticSink&) = nullptr;
    // Back to the top of the page between runs; false when the top did not show.
    bool (*backToTop)(Page&) = nullptr;
    // Starts the application again, showing the top of the page where the capture expects it
    // (for applications the wheel may not take back to the top).
    Status (*relaunch)(Page&) = nullptr;
    test::DecodedImage reference;
    // Where the page's top-left corner is in the reference, and how many of its rows are compared.
    int referenceX = 0;
    int referenceY = 0;
    int comparedRows = pageRows;
    // The width, from the left of the window, compared to tell that it shows the top.
    int topWidth = 1200;
    // What of the window is waited on, after a start, until it stays the same (what an animated
    // widget leaves out).
    test::RootRect stillArea = pageArea;
    // What keeps the page on screen: Xvfb and the application on it, or a headless sway and the
    // application drawing natively there.
    std::unique_ptr<test::XvfbServer> xvfb;
    std::unique_ptr<test::ChromiumPage> browser;
    std::unique_ptr<test::FirefoxPage> firefox;
    std::unique_ptr<test::ManPageTerminal> terminal;
#ifdef ZENTU_BENCH_ON_SWAY
    std::unique_ptr<wayland_e2e::RealAppDesktop> desktop;
    std::unique_ptr<test::Process> waylandApp;
#endif
    // The environment its platform reaches the display through (read at every connection).
    std::map<std::string, std::optional<std::string>> environment;
    std::unique_ptr<Platform> platform;
    // The display the window is on, and the capture's request for the window.
    Display display;
    ScrollCaptureRequest request;
    // Rests the pointer in the middle of the window (over a link on the page of links).
    std::function<void()> pointerToMiddle;
};

Page pageOf(const char* app, const char* name, std::string url,
            Status (*show)(Page&, DiagnosticSink&), bool (*backToTop)(Page&)) {
    Page page;
    page.app = app;
    page.name = name;
    page.url = std::move(url);
    page.show = show;
    page.backToTop = backToTop;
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

// Whether the window shows the top of the page: its first rows (left of a browser's scrollbar),
// as the reference shows them.
bool showsTheTop(Page& page) {
    Result<test::DecodedImage> screen = decodedScreenshot(*page.platform, page.display);
    if (!screen) {
        return false;
    }
    const int left = static_cast<int>(page.request.x);
    const int top = static_cast<int>(page.request.y);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < page.topWidth; ++x) {
            if (!test::near(screen->at(left + x, top + y),
                            page.reference.at(page.referenceX + x, page.referenceY + y), 24)) {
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

// Back to the top of the page with the wheel, or else by starting the application again.
bool scrollOrRelaunchToTop(Page& page) {
    if (scrollToTop(page)) {
        return true;
    }
    std::fprintf(stderr, "%s, %s: the wheel did not show the top; starting it again\n", page.app,
                 page.name);
    const Status relaunched = page.relaunch(page);
    if (!relaunched) {
        std::fprintf(stderr, "%s, %s: %s\n", page.app, page.name,
                     relaunched.error().localizedDescription().c_str());
        return false;
    }
    applyEnvironment(page.environment);
    const bool atTop = showsTheTop(page);
    page.pointerToMiddle();
    return atTop;
}

// The capture's request for a window's bounds on the page's display, and the pointer resting in
// the window's middle (moved by this process's platform).
void aimAtXvfbWindow(Page& page, const test::RootRect& window) {
    page.request = {page.display.id,
                    static_cast<double>(window.x),
                    static_cast<double>(window.y),
                    static_cast<double>(window.width),
                    static_cast<double>(window.height),
                    defaultScrollCaptureSteps};
    Platform& platform = *page.platform;
    const double middleX = window.x + window.width / 2.0;
    const double middleY = window.y + window.height / 2.0;
    page.pointerToMiddle = [&platform, middleX, middleY] {
        (void)platform.movePointer(middleX, middleY);
    };
}

// This process's platform on the page's Xvfb, and the display it shows.
Status connectToXvfb(Page& page, DiagnosticSink& platformLog) {
    page.environment = {{"DISPLAY", page.xvfb->display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    applyEnvironment(page.environment);
    page.platform = makePlatform(platformLog);
    Result<Display> display = firstDisplay(*page.platform);
    if (!display) {
        return display.error();
    }
    page.display = *display;
    return Done{};
}

// Chromium on its Xvfb showing the page, compared with the reference given.
Status showChromiumOnXvfbAgainst(Page& page, DiagnosticSink& platformLog,
                                 Result<test::DecodedImage> reference, test::RootRect stillArea) {
    if (!reference) {
        return reference.error();
    }
    page.reference = std::move(reference).value();
    page.xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "x24"});
    page.browser = std::make_unique<test::ChromiumPage>(page.xvfb->display(), page.url, windowWidth,
                                                        windowHeight);
    if (!test::waitForStillContent(page.xvfb->display(), stillArea, std::chrono::milliseconds(1500),
                                   std::chrono::seconds(90))) {
        return Error::own("chromium did not show the page");
    }
    const Status connected = connectToXvfb(page, platformLog);
    if (!connected) {
        return connected;
    }
    // The window list shows the kiosk window one pixel short of the screen.
    aimAtXvfbWindow(page, {0, 0, windowWidth - 1, windowHeight - 1});
    // The pointer rests in the middle of the screen.
    Platform& platform = *page.platform;
    page.pointerToMiddle = [&platform] {
        (void)platform.movePointer(windowWidth / 2.0, windowHeight / 2.0);
    };
    return Done{};
}

Status showChromiumOnXvfb(Page& page, DiagnosticSink& platformLog) {
    return showChromiumOnXvfbAgainst(page, platformLog, referenceRendering(page.url), pageArea);
}

// Rows at the bottom of a test page with floating parts left out of the comparison: what floats
// over the last screen shows in the tall reference there, and a capture may leave it out.
constexpr int floatingRowsSkipped = 360;

// The rows of a test page compared with its reference, below them the horizontal scrollbar's.
void compareTestPageRows(Page& page, int scrollbarRows) {
    page.stillArea = testPageStillPart;
    page.comparedRows = pageRows + (isWideTestPage(page.url) ? scrollbarRows : 0);
    if (page.url.find("floating_parts") != std::string::npos) {
        page.comparedRows = pageRows - floatingRowsSkipped;
    }
}

Status showTestPageOnXvfb(Page& page, DiagnosticSink& platformLog) {
    compareTestPageRows(page, chromiumScrollbarRows);
    const int windowRows = pageRows + (isWideTestPage(page.url) ? chromiumScrollbarRows : 0);
    return showChromiumOnXvfbAgainst(page, platformLog, testPageReference(page.url, windowRows),
                                     testPageStillPart);
}

// Firefox on the page's Xvfb (the one before it ended first) showing the page's top.
Status startFirefoxOnXvfb(Page& page) {
    page.firefox.reset();
    Result<std::unique_ptr<test::FirefoxPage>> browser =
        test::FirefoxPage::start(page.xvfb->display(), page.url, windowWidth, windowHeight);
    if (!browser) {
        return browser.error();
    }
    page.firefox = std::move(browser).value();
    if (!test::waitForStillContent(page.xvfb->display(), page.stillArea,
                                   std::chrono::milliseconds(1500), std::chrono::seconds(90))) {
        return Error::own("firefox did not show the page");
    }
    return Done{};
}

// Firefox on its Xvfb showing the page, compared with the reference given.
Status showFirefoxOnXvfbAgainst(Page& page, DiagnosticSink& platformLog,
                                Result<test::DecodedImage> reference) {
    if (!reference) {
        return reference.error();
    }
    page.reference = std::move(reference).value();
    page.xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{
        std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + "x24"});
    const Status started = startFirefoxOnXvfb(page);
    if (!started) {
        return started;
    }
    const Status connected = connectToXvfb(page, platformLog);
    if (!connected) {
        return connected;
    }
    const std::optional<test::RootRect> window = windowNamed(*page.platform, "firefox-esr");
    if (!window) {
        return Error::own("no firefox window");
    }
    aimAtXvfbWindow(page, *window);
    page.relaunch = startFirefoxOnXvfb;
    return Done{};
}

Status showFirefoxOnXvfb(Page& page, DiagnosticSink& platformLog) {
    return showFirefoxOnXvfbAgainst(page, platformLog, firefoxReferenceRendering(page.url));
}

Status showFirefoxTestPageOnXvfb(Page& page, DiagnosticSink& platformLog) {
    compareTestPageRows(page, 0);
    return showFirefoxOnXvfbAgainst(page, platformLog, firefoxTestPageReference(page.url));
}

// xterm on the page's Xvfb showing the man page from its top; false when it did not draw it.
bool startManPageInXterm(Page& page) {
    page.terminal.reset();
    page.terminal = std::make_unique<test::ManPageTerminal>(
        page.xvfb->display(), ZENTU_LONG_MANUAL, test::manPageColumns, test::manPageScreenRows);
    return test::waitForStillContent(page.xvfb->display(), test::manPageTextArea,
                                     std::chrono::milliseconds(1000), std::chrono::seconds(90));
}

Status showPagerOnXvfb(Page& page, DiagnosticSink& platformLog) {
    const int lines = test::manPageLines(ZENTU_LONG_MANUAL);
    Result<TallTerminal> tall = xtermReferenceRendering(lines);
    if (!tall) {
        return tall.error();
    }
    page.reference = std::move(tall->screen);
    page.referenceX = tall->window.x;
    page.referenceY = tall->window.y;
    page.comparedRows =
        test::manPageComparedRows(tall->window.height, lines, test::xtermBorderBelow);
    page.topWidth = tall->window.width;
    page.xvfb = std::make_unique<test::XvfbServer>(std::vector<std::string>{"1024x768x24"});
    if (!startManPageInXterm(page)) {
        return Error::own("xterm did not show the man page");
    }
    const Status connected = connectToXvfb(page, platformLog);
    if (!connected) {
        return connected;
    }
    const std::optional<test::RootRect> window = windowNamed(*page.platform, "XTerm");
    if (!window) {
        return Error::own("no xterm window");
    }
    aimAtXvfbWindow(page, *window);
    return Done{};
}

// A fresh less shows the top of the page: xterm started again, in the same place.
bool restartXterm(Page& page) {
    applyEnvironment(page.environment);
    const bool atTop = startManPageInXterm(page) && showsTheTop(page);
    page.pointerToMiddle();
    return atTop;
}

#ifdef ZENTU_BENCH_ON_SWAY
using wayland_e2e::LayoutRect;
using wayland_e2e::RealAppDesktop;

Status startDesktop(Page& page) {
    std::string why;
    page.desktop = RealAppDesktop::start(&why);
    if (!page.desktop) {
        return Error::own("no headless sway: " + why);
    }
    return Done{};
}

// This process's platform on the page's sway, and the capture's request for the window on the
// ordinary output; the pointer rests in the window's middle. No protocol moves the pointer of a
// Wayland seat from a client without turning the wheel: the compositor puts it there.
Status aimAtSwayWindow(Page& page, const LayoutRect& window, DiagnosticSink& platformLog) {
    page.environment = page.desktop->session().environment();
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
                            static_cast<double>(window.x - display.x),
                            static_cast<double>(window.y - display.y),
                            static_cast<double>(window.width),
                            static_cast<double>(window.height),
                            defaultScrollCaptureSteps};
        }
    }
    RealAppDesktop& desktop = *page.desktop;
    const int middleX = window.x + window.width / 2;
    const int middleY = window.y + window.height / 2;
    page.pointerToMiddle = [&desktop, middleX, middleY] { desktop.movePointer(middleX, middleY); };
    return Done{};
}

// The page on a private headless sway (run as its own user when this runs as root), Chromium on
// Wayland; this process's platform reaches the compositor through its socket.
Status showChromiumOnSway(Page& page, DiagnosticSink& platformLog) {
    const Status started = startDesktop(page);
    if (!started) {
        return started;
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
    page.waylandApp = desktop.startChromium(RealAppDesktop::screen(), page.url);
    const auto window = desktop.awaitDrawnWindow(RealAppDesktop::screen(), "chromium",
                                                 std::chrono::milliseconds(1500));
    if (!window) {
        return Error::own("chromium did not show the page on sway");
    }
    return aimAtSwayWindow(page, *window, platformLog);
}

// Whether a window started again stands where the capture's request aims.
bool whereTheCaptureAims(const Page& page, const LayoutRect& window) {
    return window.x - page.display.x == page.request.x &&
           window.y - page.display.y == page.request.y;
}

// Firefox drawing natively full-screen on the output showing the page; its window, or the reason
// when it did not draw the page.
Result<LayoutRect> startFirefoxOnOutput(Page& page, const wayland_e2e::OutputLayout& output,
                                        std::unique_ptr<test::Process>& firefox) {
    firefox.reset();
    Result<std::unique_ptr<test::Process>> started = page.desktop->startFirefox(output, page.url);
    if (!started) {
        return started.error();
    }
    firefox = std::move(started).value();
    const std::optional<LayoutRect> window = page.desktop->awaitDrawnWindow(
        output, RealAppDesktop::firefoxAppId, std::chrono::milliseconds(1500));
    if (!window) {
        return Error::own("firefox did not show the page on " + output.name);
    }
    return *window;
}

// Firefox on the page's sway again (the one before it ended first), where the capture expects it.
Status restartFirefoxOnSway(Page& page) {
    Result<LayoutRect> window =
        startFirefoxOnOutput(page, RealAppDesktop::screen(), page.waylandApp);
    if (!window) {
        return window.error();
    }
    if (!whereTheCaptureAims(page, *window)) {
        return Error::own("firefox came back elsewhere on sway");
    }
    return Done{};
}

// The page in Firefox on a private headless sway, Firefox drawing natively on Wayland.
Status showFirefoxOnSway(Page& page, DiagnosticSink& platformLog) {
    const Status started = startDesktop(page);
    if (!started) {
        return started;
    }
    {
        std::unique_ptr<test::Process> tallBrowser;
        const Result<LayoutRect> tallWindow =
            startFirefoxOnOutput(page, RealAppDesktop::tall(), tallBrowser);
        if (!tallWindow) {
            return tallWindow.error();
        }
        std::optional<test::DecodedImage> reference =
            page.desktop->screenshot(RealAppDesktop::tall());
        if (!reference) {
            return Error::own("no screenshot of the tall output");
        }
        page.reference = std::move(*reference);
        page.referenceX = tallWindow->x - RealAppDesktop::tall().x;
        page.referenceY = tallWindow->y - RealAppDesktop::tall().y;
    }
    const Result<LayoutRect> window =
        startFirefoxOnOutput(page, RealAppDesktop::screen(), page.waylandApp);
    if (!window) {
        return window.error();
    }
    page.relaunch = restartFirefoxOnSway;
    return aimAtSwayWindow(page, *window, platformLog);
}

// foot on the page's sway showing the man page from its top; its window, or none when it did not
// draw it.
std::optional<LayoutRect> startManPageInFoot(Page& page) {
    page.waylandApp.reset();
    page.waylandApp = page.desktop->startManPage(RealAppDesktop::screen(), ZENTU_LONG_MANUAL,
                                                 test::manPageScreenRows);
    return page.desktop->awaitDrawnWindow(RealAppDesktop::screen(), RealAppDesktop::footAppId,
                                          std::chrono::milliseconds(1000));
}

// The man page in less in foot on a private headless sway, foot drawing natively.
Status showPagerOnSway(Page& page, DiagnosticSink& platformLog) {
    const Status started = startDesktop(page);
    if (!started) {
        return started;
    }
    const int lines = test::manPageLines(ZENTU_LONG_MANUAL);
    std::optional<RealAppDesktop::TallRendering> tall =
        page.desktop->manPageTallRendering(ZENTU_LONG_MANUAL, lines);
    if (!tall) {
        return Error::own("foot did not show the whole man page on sway");
    }
    page.reference = std::move(tall->output);
    page.referenceX = tall->window.x - RealAppDesktop::tall().x;
    page.referenceY = tall->window.y - RealAppDesktop::tall().y;
    page.comparedRows = test::manPageComparedRows(tall->window.height, lines, 0);
    page.topWidth = tall->window.width;
    const std::optional<LayoutRect> window = startManPageInFoot(page);
    if (!window) {
        return Error::own("foot did not show the man page on sway");
    }
    return aimAtSwayWindow(page, *window, platformLog);
}

// A fresh less shows the top of the page: foot started again, where the capture expects it.
bool restartFoot(Page& page) {
    applyEnvironment(page.environment);
    const std::optional<LayoutRect> window = startManPageInFoot(page);
    const bool atTop = window && whereTheCaptureAims(page, *window) && showsTheTop(page);
    page.pointerToMiddle();
    return atTop;
}
#endif

// Which applications the bench times.
struct Choice {
    bool chromium = true;
    bool firefox = false;
    bool pager = true;
    bool x11Only = false;
    bool testPages = false;
    // The test pages in Firefox too (with `pages` when Firefox is installed).
    bool firefoxTestPages = false;
};

// The test pages that behave like real sites, as (name, file and fragment).
constexpr std::pair<const char*, const char*> testPages[] = {
    {"floating button, chat bubble, banner", "floating_parts.html#always"},
    {"sticky table head", "sticky_table.html"},
    {"lazy pictures fading in", "lazy_images.html"},
    {"dark line-numbered code", "dark_code.html"},
    {"ticker, spinner, progress bar", "animations.html"},
    {"wider than the window", "wide_page.html"},
};

std::vector<Page> pagesOf(const Choice& choice) {
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE;
    std::vector<Page> pages;
    if (choice.chromium) {
        pages.push_back(pageOf("Chromium, X11", "plain", url, showChromiumOnXvfb, scrollToTop));
        pages.push_back(pageOf("Chromium, X11", "every paragraph a link", url + "#links",
                               showChromiumOnXvfb, scrollToTop));
    }
#ifdef ZENTU_BENCH_ON_SWAY
    if (choice.chromium && !choice.x11Only) {
        pages.push_back(pageOf("Chromium, sway", "plain", url, showChromiumOnSway, scrollToTop));
        pages.push_back(pageOf("Chromium, sway", "every paragraph a link", url + "#links",
                               showChromiumOnSway, scrollToTop));
    }
#endif
    if (choice.firefox) {
        pages.push_back(
            pageOf("Firefox ESR, X11", "plain", url, showFirefoxOnXvfb, scrollOrRelaunchToTop));
    }
#ifdef ZENTU_BENCH_ON_SWAY
    if (choice.firefox && !choice.x11Only) {
        pages.push_back(
            pageOf("Firefox ESR, sway", "plain", url, showFirefoxOnSway, scrollOrRelaunchToTop));
    }
#endif
    if (choice.pager) {
        pages.push_back(pageOf("xterm + less, X11", "man page", "", showPagerOnXvfb, restartXterm));
    }
    for (const auto& [name, file] : testPages) {
        const std::string page = std::string("file://") + ZENTU_TEST_PAGES + "/" + file;
        if (choice.testPages) {
            pages.push_back(pageOf("Chromium, X11", name, page, showTestPageOnXvfb, scrollToTop));
        }
        if (choice.firefoxTestPages) {
            pages.push_back(pageOf("Firefox ESR, X11", name, page, showFirefoxTestPageOnXvfb,
                                   scrollOrRelaunchToTop));
        }
    }
#ifdef ZENTU_BENCH_ON_SWAY
    if (choice.pager && !choice.x11Only) {
        pages.push_back(pageOf("foot + less, sway", "man page", "", showPagerOnSway, restartFoot));
    }
#endif
    return pages;
}

// One timed capture of the page from its top, checked against the reference, as a table row.
bool timeOneCapture(Page& page, int run) {
    RecordingDiagnostics log;
    ScrollCaptureStats stats;
    Result<ScrolledPage> captured =
        captureByScrolling(*page.platform, log, page.request, SettleTiming{}, &stats);
    if (!captured) {
        std::fprintf(stderr, "capture failed: %s\n%s",
                     captured.error().localizedDescription().c_str(), log.text().c_str());
        return false;
    }
    const Result<std::vector<std::uint8_t>> file = captured->png.readAll();
    const std::string png = file ? std::string(file->begin(), file->end()) : std::string();
    const auto stitched = test::decodePng(png);
    const test::RowComparison rows =
        stitched ? test::compareRows(*stitched, page.reference, page.referenceX, page.referenceY,
                                     page.comparedRows)
                 : test::RowComparison{};
    const int equal = rows.equalRows;
    const int compared = page.comparedRows;
    if (equal < compared * 99 / 100) {
        std::fprintf(stderr, "%s, %s, run %d:\n%s", page.app, page.name, run, log.text().c_str());
    }
    for (const auto& [first, last] : rows.differingRuns) {
        std::fprintf(stderr, "%s, %s, run %d: rows %d-%d differ\n", page.app, page.name, run, first,
                     last);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| %s | %s | %d | %s | %d | %d of %d (%.2f%%) | %d | %.2f | %.0f | %.2f | %ld |\n",
                page.app, page.name, run,
                std::string(analysis::reasonKey(captured->stoppedBecause)).c_str(), captured->rows,
                equal, compared, 100.0 * equal / compared, captured->steps, seconds(stats.total),
                captured->rows / seconds(stats.total), seconds(stats.settling),
                usage.ru_maxrss / 1024);
    std::fflush(stdout);
    return true;
}

int run(int runs, const Choice& choice) {
    // Declared before the pages: their platforms write to it until they go.
    RecordingDiagnostics platformLog;
    std::vector<Page> pages = pagesOf(choice);
    for (Page& page : pages) {
        const Status shown = page.show(page, platformLog);
        if (!shown) {
            std::fprintf(stderr, "%s, %s: %s\n", page.app, page.name,
                         shown.error().localizedDescription().c_str());
            return 1;
        }
    }

    std::printf("| app, platform | page | run | stopped because | rows | rows equal to the "
                "reference | turns | seconds | rows/s | settling s | peak MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int round = 0; round < runs; ++round) {
        for (Page& page : pages) {
            if (!page.backToTop(page)) {
                std::fprintf(stderr, "%s, %s: the page did not go back to the top\n", page.app,
                             page.name);
                return 1;
            }
            if (!timeOneCapture(page, round + 1)) {
                return 1;
            }
        }
    }
    return 0;
}

// "chromium,firefox,pager" as the applications chosen; none when a name is not one of them.
std::optional<Choice> chosenApps(const std::string& list, bool x11Only) {
    Choice choice{false, false, false, x11Only, false, false};
    std::istringstream names(list);
    std::string name;
    while (std::getline(names, name, ',')) {
        if (name == "chromium") {
            choice.chromium = true;
        } else if (name == "firefox") {
            choice.firefox = true;
        } else if (name == "pager") {
            choice.pager = true;
        } else if (name == "pages") {
            choice.testPages = true;
            choice.firefoxTestPages = !test::installedProgram("firefox-esr").empty();
        } else {
            return std::nullopt;
        }
    }
    return choice;
}

constexpr const char* usage =
    "usage: bench_scroll_capture [--runs N] [--x11-only] [--apps chromium,firefox,pager,pages]\n"
    "       (default: the first three; Firefox when it is installed)\n";

} // namespace
} // namespace zentu::bench

int main(int argc, char** argv) {
    int runs = 5;
    bool x11Only = false;
    std::string apps = "chromium,firefox,pager";
    if (zentu::test::installedProgram("firefox-esr").empty()) {
        // The default leaves out what is not installed; an explicit --apps still asks for it.
        std::fputs("firefox-esr is not installed (scripts/install-deps.sh --bench installs it): "
                   "Firefox is left out\n",
                   stderr);
        apps = "chromium,pager";
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--x11-only") == 0) {
            x11Only = true;
        } else if (std::strcmp(argv[i], "--apps") == 0 && i + 1 < argc) {
            apps = argv[++i];
        } else {
            std::fputs(zentu::bench::usage, stderr);
            return 2;
        }
    }
    const std::optional<zentu::bench::Choice> choice = zentu::bench::chosenApps(apps, x11Only);
    if (!choice) {
        std::fputs(zentu::bench::usage, stderr);
        return 2;
    }
    return zentu::bench::run(runs, *choice);
}
