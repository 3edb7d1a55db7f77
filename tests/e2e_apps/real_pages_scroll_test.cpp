// Scrolling capture of pages that behave like real sites (floating buttons and banners, sticky
// table heads, images that fade in as they load, dark code, animations, a page wider than the
// window) in Chromium and in Firefox on Xvfb, each against the same page in the same browser in a
// window as tall as the page on a very tall screen. A capture either ends with the whole page, row
// for row right, or says it could not (exit 2 with its reason): never a wrong or partial page
// reported whole.

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/real_apps.h"
#include "tests/e2e_apps/test_page_case.h"
#include "tests/support/xvfb_server.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zentu::e2e {
namespace {

constexpr std::chrono::milliseconds startPatience{60000};
constexpr int pageRows = test::testPageRows;
// The window scrolled, in CSS pixels.
constexpr int windowWidth = 1280;
constexpr int windowHeight = 1024;
// A capture of a page at two device pixels per CSS pixel (12,000 rows of 2560 pixels) takes
// longer than 15 s with both cores busy.
constexpr std::chrono::milliseconds capturePatience{120000};
// Drawn before any animated widget: waited on until it stays the same.
constexpr test::RootRect stillPart{0, 0, 1000, 500};

using test::PageCase;
using test::pageUrl;

// A browser showing a page at the top-left corner of an Xvfb screen.
struct Browser {
    const char* program;
    // Starts it showing the url in a window of width x height CSS pixels, drawing scale device
    // pixels per CSS pixel; the browser ends when the returned handle goes.
    std::function<std::shared_ptr<void>(const std::string& display, const std::string& url,
                                        int width, int height, double scale)>
        show;
    // The rows a classic horizontal scrollbar takes from the bottom of the view (none for an
    // overlay one, drawn over the page while it moves).
    int horizontalScrollbarRows;
};

const Browser& chromium() {
    static const Browser browser{
        "chromium",
        [](const std::string& display, const std::string& url, int width, int height, double) {
            return std::shared_ptr<void>(
                std::make_shared<test::ChromiumPage>(display, url, width, height));
        },
        15};
    return browser;
}

const Browser& firefox() {
    static const Browser browser{
        "firefox-esr",
        [](const std::string& display, const std::string& url, int width, int height,
           double scale) {
            auto started = test::FirefoxPage::start(display, url, width, height, scale);
            EXPECT_TRUE(started) << started.error().localizedDescription();
            return started ? std::shared_ptr<void>(std::move(started).value())
                           : std::shared_ptr<void>();
        },
        0};
    return browser;
}

std::string screenOf(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height) + "x24";
}

int devicePixels(int cssPixels, double scale) {
    return static_cast<int>(std::lround(cssPixels * scale));
}

// The page in a window as tall as the page (so that what is fixed to the bottom of the window
// lies over the page's last rows, as in the scrolled window), a classic horizontal scrollbar
// below it.
test::DecodedImage tallReference(const Browser& browser, const PageCase& c, double scale) {
    const int height = pageRows + (c.wide ? browser.horizontalScrollbarRows : 0);
    test::XvfbServer tall(
        {screenOf(devicePixels(windowWidth, scale), devicePixels(height, scale) + 100)});
    const auto shown = browser.show(tall.display(), pageUrl(c), windowWidth, height, scale);
    EXPECT_TRUE(test::waitForStillContent(tall.display(), stillPart,
                                          std::chrono::milliseconds(1500), startPatience));
    return rootScreenshot(tall.display());
}

// Captures the page in a window of windowWidth x height CSS pixels and judges the stitched page
// against the browser's own tall rendering.
void captureAndJudge(const Browser& browser, const PageCase& c, int height = windowHeight,
                     double scale = 1.0) {
    ASSERT_FALSE(test::installedProgram(browser.program).empty())
        << browser.program << " is not installed";
    const test::DecodedImage reference = tallReference(browser, c, scale);

    test::XvfbServer xvfb(
        {screenOf(devicePixels(windowWidth, scale), devicePixels(height, scale))});
    const auto shown = browser.show(xvfb.display(), pageUrl(c), windowWidth, height, scale);
    ASSERT_TRUE(test::waitForStillContent(xvfb.display(), stillPart,
                                          std::chrono::milliseconds(1500), startPatience));
    const CaptureRun run =
        runCapture(xvfb.display(), {"--scroll-capture"}, {}, std::nullopt, capturePatience);
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    // A classic horizontal scrollbar stays below the page, as the window shows it.
    const int pageHeight =
        devicePixels(pageRows + (c.wide ? browser.horizontalScrollbarRows : 0), scale);
    const RowComparison rows = compareRows(*stitched, reference, 0, 0,
                                           pageHeight - devicePixels(c.bottomRowsSkipped, scale));
    test::printPageCapture(c, rows, stitched->height, *record, run.err);
    test::expectWholeAndRightOrAnHonestEnd(
        c, {*record, run.status, stitched->height, rows.fraction(), run.err}, pageHeight);
}

const PageCase pageCases[] = {
    {"floatingButtonFromTheStart", "floating_parts.html", "#always", 360, 0.995, true},
    {"floatingButtonFadingIn", "floating_parts.html", "", 360, 0.995, true},
    {"stickyTableHead", "sticky_table.html", "", 0, 0.995, true},
    {"lazyImagesFadingIn", "lazy_images.html", "", 0, 0.995, true},
    {"darkCodeWithLineNumbers", "dark_code.html", "", 0, 0.995, true},
    {"animatedWidgets", "animations.html", "", 0, 0.97, false},
    {"widerThanTheWindow", "wide_page.html", "", 0, 0.995, true, true},
};

std::string caseName(const testing::TestParamInfo<PageCase>& info) {
    return info.param.name;
}

class ChromiumTestPages : public testing::TestWithParam<PageCase> {};

TEST_P(ChromiumTestPages, WholeAndRightOrAnHonestEnd) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    captureAndJudge(chromium(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pages, ChromiumTestPages, testing::ValuesIn(pageCases), caseName);

class FirefoxTestPages : public testing::TestWithParam<PageCase> {};

TEST_P(FirefoxTestPages, WholeAndRightOrAnHonestEnd) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    captureAndJudge(firefox(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pages, FirefoxTestPages, testing::ValuesIn(pageCases), caseName);

// Two device pixels per CSS pixel in a window 800 CSS rows tall (a laptop's shape): the floating
// button lies over a larger share of each overlap, and each turn moves fewer CSS rows.
TEST(FirefoxTestPagesScaled, FloatingButtonAtTwoDevicePixelsPerCssPixel) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    captureAndJudge(firefox(), pageCases[0], 800, 2.0);
}

} // namespace
} // namespace zentu::e2e
