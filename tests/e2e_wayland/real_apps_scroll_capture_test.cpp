// Scrolling capture of real applications drawing natively on headless sway (Chromium on Wayland,
// foot running less), each against the same document drawn by the same application on a very
// tall output. The share of rows equal to the reference is printed; a stitch that repeats or
// loses rows at a seam moves every row below it and shows as a wrong height and a low share.

#include "tests/e2e_wayland/real_app_desktop.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zentu::wayland_e2e {
namespace {

constexpr double rowsEqualGoal = 0.995;

class WaylandRealApps : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            desktop = RealAppDesktop::start(&whyNoDesktop);
        } catch (const std::exception& error) {
            whyNoDesktop = error.what();
        }
    }
    static void TearDownTestSuite() { desktop.reset(); }
    void SetUp() override {
        if (!desktop) {
            if (swayInstalled() || compositorRequired()) {
                FAIL() << "no headless sway for real applications: " << whyNoDesktop;
            }
            GTEST_SKIP() << "skipping the real-application tests: " << whyNoDesktop;
        }
    }

    // The stitched capture and its record; the capture must succeed.
    struct Stitched {
        test::DecodedImage image;
        std::optional<std::string> record;
        std::string log;
    };
    static Stitched scrollCapture(std::vector<std::string> args) {
        args.insert(args.begin(), "--scroll-capture");
        const CaptureRun run = runCapture(desktop->session(), args);
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        const auto image = test::decodePng(run.out);
        EXPECT_TRUE(image) << run.err;
        return {image.value_or(test::DecodedImage{}),
                test::pngText(run.out, "zentu-scroll-capture"), run.err};
    }

    static void expectWholePage(const char* application, const Stitched& stitched,
                                const test::RowComparison& rows, int expectedHeight,
                                double goal = rowsEqualGoal) {
        std::printf("%s: %d of %d rows equal to the reference (%.2f%%), stitched %d rows, "
                    "reference %d rows\n%s",
                    application, rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(),
                    stitched.image.height, expectedHeight, stitched.log.c_str());
        for (const auto& [first, last] : rows.differingRuns) {
            std::printf("  rows %d-%d differ\n", first, last);
        }
        RecordProperty("rowsEqualPercent", std::to_string(100.0 * rows.fraction()));
        EXPECT_EQ(stitched.image.height, expectedHeight) << stitched.log;
        EXPECT_GE(rows.fraction(), goal) << stitched.log;
        ASSERT_TRUE(stitched.record) << stitched.log;
        EXPECT_TRUE(stitched.record->starts_with("{\"stoppedBecause\":\"endOfContent\""))
            << *stitched.record;
    }

    static inline std::unique_ptr<RealAppDesktop> desktop;
    static inline std::string whyNoDesktop;
};

// The same page plain, and with every paragraph a link under the resting pointer: a browser
// shows a hovered link's address in a bubble over the page's bottom-left corner, which must never
// end up in the picture nor end the capture early.
struct ChromiumCase {
    const char* name;
    const char* fragment;
};

class WaylandChromium : public WaylandRealApps, public testing::WithParamInterface<ChromiumCase> {};

TEST_P(WaylandChromium, LongPageEqualsItsTallRendering) {
    ASSERT_FALSE(test::installedProgram("chromium").empty()) << "chromium is not installed";
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE + GetParam().fragment;
    // The page is 6000 pixels tall and lays out the same at any window width.
    constexpr int pageRows = 6000;
    constexpr std::chrono::milliseconds still{1500};

    std::optional<test::DecodedImage> reference;
    {
        const auto browser = desktop->startChromium(RealAppDesktop::tall(), url);
        ASSERT_TRUE(desktop->awaitDrawnWindow(RealAppDesktop::tall(), "chromium", still));
        reference = desktop->screenshot(RealAppDesktop::tall());
        ASSERT_TRUE(reference);
    }

    const OutputLayout& screen = RealAppDesktop::screen();
    const auto browser = desktop->startChromium(screen, url);
    const std::optional<LayoutRect> window = desktop->awaitDrawnWindow(screen, "chromium", still);
    ASSERT_TRUE(window);
    // The pointer rests in the middle of the page until the capture moves it (a Wayland client
    // cannot read where the pointer is, so the region is given).
    ASSERT_TRUE(desktop->movePointer(screen.x + screen.width / 2, screen.y + screen.height / 2));
    const Stitched stitched = scrollCapture({"--region", window->region()});
    const test::RowComparison rows = test::compareRows(stitched.image, *reference, 0, 0, pageRows);
    expectWholePage(GetParam().name, stitched, rows, pageRows);
}

INSTANTIATE_TEST_SUITE_P(Chromium, WaylandChromium,
                         testing::Values(ChromiumCase{"chromium", ""},
                                         ChromiumCase{"chromiumPointerOnALink", "#links"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Test pages that behave like real sites (tests/e2e_apps/pages), drawn natively: each comes out
// whole and row for row right. Rows at the bottom of the page with floating parts are left out
// (what floats over the last screen shows in the tall reference there, and the capture may leave
// it out). The animated page's widgets show another moment in the reference, so fewer of its
// rows are equal; its window is taken for drawn once the part above the first widget rests.
struct PageCase {
    const char* name;
    const char* file;
    int bottomRowsSkipped;
    double rowsEqual = rowsEqualGoal;
    std::optional<LayoutRect> stillPart = std::nullopt;
};

class WaylandChromiumPages : public WaylandRealApps,
                             public testing::WithParamInterface<PageCase> {};

TEST_P(WaylandChromiumPages, WholeAndRowForRowRight) {
    ASSERT_FALSE(test::installedProgram("chromium").empty()) << "chromium is not installed";
    const std::string url = std::string("file://") + ZENTU_TEST_PAGES + "/" + GetParam().file;
    constexpr int pageRows = 6000;
    constexpr std::chrono::milliseconds still{1500};

    std::optional<test::DecodedImage> reference;
    {
        const auto browser = desktop->startChromium(RealAppDesktop::tall(), url);
        ASSERT_TRUE(desktop->awaitDrawnWindow(RealAppDesktop::tall(), "chromium", still,
                                              GetParam().stillPart));
        reference = desktop->screenshot(RealAppDesktop::tall());
        ASSERT_TRUE(reference);
    }

    const OutputLayout& screen = RealAppDesktop::screen();
    const auto browser = desktop->startChromium(screen, url);
    const std::optional<LayoutRect> window =
        desktop->awaitDrawnWindow(screen, "chromium", still, GetParam().stillPart);
    ASSERT_TRUE(window);
    ASSERT_TRUE(desktop->movePointer(screen.x + screen.width / 2, screen.y + screen.height / 2));
    const Stitched stitched = scrollCapture({"--region", window->region()});
    const test::RowComparison rows = test::compareRows(stitched.image, *reference, 0, 0,
                                                       pageRows - GetParam().bottomRowsSkipped);
    expectWholePage(GetParam().name, stitched, rows, pageRows, GetParam().rowsEqual);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WaylandChromiumPages,
    testing::Values(PageCase{"floatingButtonFromTheStart", "floating_parts.html#always", 360},
                    PageCase{"floatingButtonFadingIn", "floating_parts.html", 360},
                    PageCase{"stickyTableHead", "sticky_table.html", 0},
                    PageCase{"lazyImagesFadingIn", "lazy_images.html", 0},
                    PageCase{"darkCodeWithLineNumbers", "dark_code.html", 0},
                    PageCase{"animatedWidgets", "animations.html", 0, 0.97,
                             LayoutRect{0, 0, 1000, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaylandRealApps, LessInFootManPageEqualsItsTallRendering) {
    ASSERT_FALSE(test::installedProgram("foot").empty()) << "foot is not installed";
    const int lines = test::manPageLines(ZENTU_LONG_MANUAL);
    ASSERT_GT(lines, 100);
    const std::optional<RealAppDesktop::TallRendering> reference =
        desktop->manPageTallRendering(ZENTU_LONG_MANUAL, lines);
    ASSERT_TRUE(reference);
    const LayoutRect& tallWindow = reference->window;

    const OutputLayout& screen = RealAppDesktop::screen();
    const auto terminal = desktop->startManPage(screen, ZENTU_LONG_MANUAL, test::manPageScreenRows);
    const std::optional<LayoutRect> window = desktop->awaitDrawnWindow(
        screen, RealAppDesktop::footAppId, std::chrono::milliseconds(1000));
    ASSERT_TRUE(window);
    const Stitched stitched = scrollCapture({"--region", window->region()});
    const test::RowComparison rows = test::compareRows(
        stitched.image, reference->output, tallWindow.x - RealAppDesktop::tall().x,
        tallWindow.y - RealAppDesktop::tall().y,
        test::manPageComparedRows(tallWindow.height, lines, 0));
    expectWholePage("foot + less", stitched, rows, tallWindow.height);
}

} // namespace
} // namespace zentu::wayland_e2e
