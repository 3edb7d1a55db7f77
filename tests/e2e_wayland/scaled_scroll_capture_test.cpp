// Scrolling captures on scaled outputs of headless sway: foot running less, captured on an output
// at the scale and judged against the same manual whole in foot on a tall output at the same
// scale, pixel row for pixel row. At scale 2 foot moves 3 lines of 33 buffer rows a click, 99
// output rows, which is 49.5 rows of the layout: only a capture at the output's own pixels finds
// whole seams there.

#include "tests/e2e_wayland/real_app_desktop.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zentu::wayland_e2e {
namespace {

struct ScaleCase {
    const char* name;
    double scale;
};

class ScaledScrollCapture : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledScrollCapture, LessInFootIsWholeAndEqualsItsTallRenderingAtTheOutputsPixels) {
    ASSERT_FALSE(test::installedProgram("foot").empty()) << "foot is not installed";
    const double scale = GetParam().scale;
    // 1280x800 and 800x4600 in the layout at scale 2: the terminal's 90 columns and 40 rows fit
    // the first, the whole manual the second.
    const auto pixels = [scale](int layout) { return static_cast<int>(layout * scale); };
    const OutputLayout screen{"HEADLESS-1", pixels(1280), pixels(800), 0, 0, scale};
    const OutputLayout tall{"HEADLESS-2", pixels(800), pixels(4600), 1280, 0, scale};
    std::string why;
    const std::unique_ptr<RealAppDesktop> desktop = RealAppDesktop::start(&why, screen, tall);
    ASSERT_TRUE(desktop) << why;

    const int lines = test::manPageLines(ZENTU_LONG_MANUAL);
    ASSERT_GT(lines, 100);
    const std::optional<RealAppDesktop::TallRendering> reference =
        desktop->manPageTallRendering(ZENTU_LONG_MANUAL, lines);
    ASSERT_TRUE(reference);
    const LayoutRect tallWindow = reference->window.inPixels(tall.x, tall.y, scale);

    const auto terminal = desktop->startManPage(screen, ZENTU_LONG_MANUAL, test::manPageScreenRows);
    const std::optional<LayoutRect> window = desktop->awaitDrawnWindow(
        screen, RealAppDesktop::footAppId, std::chrono::milliseconds(1000));
    ASSERT_TRUE(window);
    const CaptureRun run =
        runCapture(desktop->session(), {"--scroll-capture", "--region", window->region()});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    const std::optional<test::DecodedImage> stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const std::optional<std::string> record = test::pngText(run.out, "zentu-scroll-capture");

    const test::RowComparison rows =
        test::compareRows(*stitched, reference->output, tallWindow.x, tallWindow.y,
                          test::manPageComparedRows(tallWindow.height, lines, 0));
    std::printf("foot + less at %s: %d of %d rows equal to the reference (%.2f%%), stitched %dx%d, "
                "reference %dx%d\n%s",
                GetParam().name, rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(),
                stitched->width, stitched->height, tallWindow.width, tallWindow.height,
                run.err.c_str());
    // Every pixel of the window: its width in the output's pixels, not the layout's.
    EXPECT_EQ(stitched->width, window->inPixels(screen.x, screen.y, scale).width);
    EXPECT_EQ(stitched->height, tallWindow.height) << run.err;
    EXPECT_EQ(rows.equalRows, rows.comparedRows) << run.err;
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
}

INSTANTIATE_TEST_SUITE_P(Sway, ScaledScrollCapture, testing::Values(ScaleCase{"scale2", 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::wayland_e2e
