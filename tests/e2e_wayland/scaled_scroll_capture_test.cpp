// Scrolling captures on scaled outputs of headless sway: foot running less, captured on an output
// at the scale and judged against the same manual whole in foot on a tall output at the same
// scale, pixel row for pixel row. At scale 2 foot moves 3 lines of 33 buffer rows a click, 99
// output rows, which is 49.5 rows of the layout: only a capture at the output's own pixels finds
// whole seams there. At 1.5 and 1.25 sway resamples foot's buffer (drawn at 2) by 3/4 and 5/8, so a
// click moves 74.25 or 61.875 output rows: the capture turns the wheel in groups of clicks that
// move whole rows (4 and 8), and only the last turn, which moves what is left, is stitched to
// within half a row.

#include "tests/e2e_wayland/real_app_desktop.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zentu::wayland_e2e {
namespace {

// The capture's own tolerance for one drawing of a pixel against another.
constexpr int levelsTolerance = 24;

struct ScaleCase {
    const char* name;
    double scale;
    // The manual scrolled. At fractional scales the shorter one: sway's drawing of the tall
    // reference at those scales shifts by part of a row, every third row, from about 2000 rows
    // of the layout down, which no capture of an ordinary window shows.
    const char* manual;
    // Whether the whole page must equal the reference; else the rows the last turn brought may
    // lie within a row of it (after a seam stitched to within half a row), at least this share.
    bool exact;
    double lastTurnRowsWithinARow = 1.0;
    // Whether an output at scale 1 lies left of the screen (a layout of mixed scales): the
    // screen's pixels then begin 1280 rows of the layout to the right.
    bool besideScaleOne = false;
};

// Whether every channel of `pixel` lies within the range of those of the three pixels, widened
// by the tolerance.
bool within(test::Rgb pixel, test::Rgb a, test::Rgb b, test::Rgb c) {
    const auto inside = [](int value, int one, int two, int three) {
        return value >= std::min({one, two, three}) - levelsTolerance &&
               value <= std::max({one, two, three}) + levelsTolerance;
    };
    return inside(pixel.r, a.r, b.r, c.r) && inside(pixel.g, a.g, b.g, c.g) &&
           inside(pixel.b, a.b, b.b, c.b);
}

// The rows of the stitched page from `from` on that lie within a row of the reference: each
// pixel within the range of the reference's pixels of the row above, the same row and the row
// below (a move known to within half a row, resampled at another phase).
int rowsWithinARow(const test::DecodedImage& stitched, const test::DecodedImage& reference,
                   int referenceX, int referenceY, int from, int rows) {
    int count = 0;
    for (int y = std::max(from, 1); y < rows && y < stitched.height; ++y) {
        const int ry = referenceY + y;
        bool inside = ry + 1 < reference.height;
        for (int x = 0; x < stitched.width && inside; ++x) {
            inside = within(stitched.at(x, y), reference.at(referenceX + x, ry - 1),
                            reference.at(referenceX + x, ry), reference.at(referenceX + x, ry + 1));
        }
        count += inside ? 1 : 0;
    }
    return count;
}

// For the report when rows differ: the row offset within ±40 at which most of the page from row
// `from` on equals the reference (a page or a reference that shows other lines from there on),
// none when no offset fits half of it.
std::optional<int> offsetThatFits(const test::DecodedImage& stitched,
                                  const test::DecodedImage& reference, int referenceX,
                                  int referenceY, int from) {
    for (int offset = -40; offset <= 40; ++offset) {
        int equal = 0, total = 0;
        for (int y = from; y < stitched.height && referenceY + y + offset < reference.height;
             y += 4, ++total) {
            bool same = referenceY + y + offset >= 0;
            for (int x = 0; x < stitched.width && same; ++x) {
                same =
                    within(stitched.at(x, y), reference.at(referenceX + x, referenceY + y + offset),
                           reference.at(referenceX + x, referenceY + y + offset),
                           reference.at(referenceX + x, referenceY + y + offset));
            }
            equal += same ? 1 : 0;
        }
        if (total > 0 && 2 * equal > total) {
            return offset;
        }
    }
    return std::nullopt;
}

class ScaledScrollCapture : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledScrollCapture, LessInFootIsWholeAndMatchesItsTallRenderingAtTheOutputsPixels) {
    ASSERT_FALSE(test::installedProgram("foot").empty()) << "foot is not installed";
    const ScaleCase& c = GetParam();
    // 1280x800 and 800x4600 in the layout: the terminal's 90 columns and 40 rows fit the first,
    // the whole manual the second.
    const auto pixels = [&c](int layout) { return static_cast<int>(layout * c.scale); };
    const int left = c.besideScaleOne ? 1280 : 0;
    const OutputLayout screen{"HEADLESS-1", pixels(1280), pixels(800), left, 0, c.scale};
    const OutputLayout tall{"HEADLESS-2", pixels(800), pixels(4600), left + 1280, 0, c.scale};
    std::vector<OutputLayout> others;
    if (c.besideScaleOne) {
        others.push_back(OutputLayout{"HEADLESS-3", 1280, 800, 0, 0, 1.0});
    }
    std::string why;
    const std::unique_ptr<RealAppDesktop> desktop =
        RealAppDesktop::start(&why, screen, tall, others);
    ASSERT_TRUE(desktop) << why;

    // How long each terminal must show the same before it is captured: on a loaded machine foot
    // and less can pause longer than a second mid-draw.
    constexpr std::chrono::milliseconds settled{2000};
    const int lines = test::manPageLines(c.manual);
    ASSERT_GT(lines, test::manPageScreenRows * 2);
    // A terminal a whole number of output rows tall at every scale here (a multiple of 8 rows of
    // 16.5 layout rows), so that sway resamples the reference by the same ratio as the screen's
    // terminal of 40 rows: a window whose height falls on part of a row is resampled a little
    // tighter, and drifts from it by a row over a few hundred.
    const int tallRows = (test::tallManPageRows(lines) + 7) / 8 * 8;
    const std::optional<RealAppDesktop::TallRendering> reference =
        desktop->manPageTallRendering(c.manual, lines, tallRows, settled);
    ASSERT_TRUE(reference);
    const LayoutRect tallWindow = reference->window.inPixels(tall.x, tall.y, c.scale);
    // The manual's lines, without the rows below them and the prompt; the page holds them and the
    // prompt under them, one terminal row.
    const double rowHeight = static_cast<double>(tallWindow.height) / tallRows;
    const int pageRows = static_cast<int>(lines * rowHeight);
    const int expectedHeight = static_cast<int>(std::lround((lines + 1) * rowHeight));

    const auto terminal = desktop->startManPage(screen, c.manual, test::manPageScreenRows);
    const std::optional<LayoutRect> window =
        desktop->awaitDrawnWindow(screen, RealAppDesktop::footAppId, settled);
    ASSERT_TRUE(window);
    const CaptureRun run =
        runCapture(desktop->session(), {"--scroll-capture", "--region", window->region()});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    const std::optional<test::DecodedImage> stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const std::optional<std::string> record = test::pngText(run.out, "zentu-scroll-capture");

    const int compared = pageRows;
    const test::RowComparison rows =
        test::compareRows(*stitched, reference->output, tallWindow.x, tallWindow.y, compared);
    // The last turn moves what is left of the page, at a fractional scale a move no whole shift
    // fits: the rows it brings, the last window's height at most, are stitched to within half a
    // row.
    const int windowRows = window->inPixels(screen.x, screen.y, c.scale).height;
    const int lastTurnFrom = std::max(0, stitched->height - windowRows);
    const int nearRows = rowsWithinARow(*stitched, reference->output, tallWindow.x, tallWindow.y,
                                        lastTurnFrom, compared);
    std::printf("foot + less at %s: %d of %d rows equal to the reference (%.2f%%); of the last "
                "turn's %d rows %d within a row; stitched %dx%d, reference %dx%d\n%s",
                c.name, rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(),
                compared - lastTurnFrom, nearRows, stitched->width, stitched->height,
                tallWindow.width, expectedHeight, run.err.c_str());
    for (const auto& [firstRow, lastRow] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", firstRow, lastRow);
    }
    if (!rows.differingRuns.empty()) {
        const int from = rows.differingRuns.front().first;
        const std::optional<int> offset =
            offsetThatFits(*stitched, reference->output, tallWindow.x, tallWindow.y, from);
        std::printf("  from row %d the page fits the reference %s\n", from,
                    offset ? ("shifted by " + std::to_string(*offset) + " rows").c_str()
                           : "at no offset within 40 rows");
    }
    // Every pixel of the window: its width in the output's pixels, not the layout's.
    EXPECT_EQ(stitched->width, window->inPixels(screen.x, screen.y, c.scale).width);
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    if (c.exact) {
        EXPECT_EQ(stitched->height, expectedHeight) << run.err;
        EXPECT_EQ(rows.equalRows, rows.comparedRows) << run.err;
        EXPECT_EQ(record->find("approximate"), std::string::npos) << *record;
    } else {
        // The seam of the last turn is known to within half a row: the page may be a row short
        // or long, and the rows after that seam lie between two rows of the reference.
        EXPECT_LE(std::abs(stitched->height - expectedHeight), 1) << run.err;
        EXPECT_TRUE(rows.differingRuns.empty() || rows.differingRuns.front().first >= lastTurnFrom)
            << "a row before the last turn differs: " << rows.differingRuns.front().first;
        // Resampled at another phase, a glyph's pixel can fall outside the range of the rows
        // beside it (5/8 blends nearly two buffer rows into one output row); at 1.25 about 95%
        // of the rows are within it, at 1.5 all.
        EXPECT_GE(nearRows, c.lastTurnRowsWithinARow * (compared - std::max(lastTurnFrom, 1)))
            << run.err;
        // The record says so exactly when a seam was stitched to within half a row.
        EXPECT_EQ(record->find("\"seams\":\"approximate\"") != std::string::npos,
                  run.err.find("to within half a row") != std::string::npos)
            << *record;
    }
}

struct ChromiumScaleCase {
    const char* name;
    double scale;
};

class ScaledChromiumScrollCapture : public testing::TestWithParam<ChromiumScaleCase> {};

// Chromium on Wayland drawing the 6000-row test page at the output's scale, in a 1280x1024
// window of the layout, against the page whole on a tall output at the same scale. Chromium
// scrolls a multiple of 8 buffer rows a click (on sway 1.7 it draws at 2, which sway resamples by
// 3/4 or 5/8 at 1.5 and 1.25; sway 1.10 lets it draw at the fractional scale itself), so every
// seam is exact at each scale. At 1.25 the capture's first group of 8 clicks moves the page past
// the window; it turns back and goes on in groups of 4.
TEST_P(ScaledChromiumScrollCapture, LongPageEqualsItsTallRendering) {
    ASSERT_FALSE(test::installedProgram("chromium").empty()) << "chromium is not installed";
    const ChromiumScaleCase& c = GetParam();
    const auto pixels = [&c](int layout) {
        return static_cast<int>(std::lround(layout * c.scale));
    };
    const OutputLayout screen{"HEADLESS-1", pixels(1280), pixels(1024), 0, 0, c.scale};
    const OutputLayout tall{"HEADLESS-2", pixels(1280), pixels(6100), 1280, 0, c.scale};
    std::string why;
    const std::unique_ptr<RealAppDesktop> desktop = RealAppDesktop::start(&why, screen, tall);
    ASSERT_TRUE(desktop) << why;
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE;
    const int pageRows = pixels(6000);
    constexpr std::chrono::milliseconds still{1500};
    std::optional<test::DecodedImage> reference;
    {
        const auto browser = desktop->startChromium(tall, url);
        ASSERT_TRUE(desktop->awaitDrawnWindow(tall, "chromium", still));
        reference = desktop->screenshot(tall);
        ASSERT_TRUE(reference);
    }
    const auto browser = desktop->startChromium(screen, url);
    const std::optional<LayoutRect> window = desktop->awaitDrawnWindow(screen, "chromium", still);
    ASSERT_TRUE(window);
    ASSERT_TRUE(desktop->movePointer(640, 512));
    const CaptureRun run =
        runCapture(desktop->session(), {"--scroll-capture", "--region", window->region()});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    const std::optional<test::DecodedImage> stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const std::optional<std::string> record = test::pngText(run.out, "zentu-scroll-capture");
    const test::RowComparison rows = test::compareRows(*stitched, *reference, 0, 0, pageRows);
    std::printf("chromium at %s: %d of %d rows equal to the reference (%.2f%%), stitched "
                "%dx%d\n%s",
                c.name, rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(), stitched->width,
                stitched->height, run.err.c_str());
    for (const auto& [firstRow, lastRow] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", firstRow, lastRow);
    }
    const int windowWidth = window->inPixels(screen.x, screen.y, c.scale).width;
    // The page at the output's pixels, less the scrollbar's columns, which are cropped.
    EXPECT_GT(stitched->width, windowWidth - 40);
    EXPECT_LE(stitched->width, windowWidth);
    EXPECT_EQ(stitched->height, pageRows) << run.err;
    EXPECT_EQ(rows.equalRows, rows.comparedRows) << run.err;
    ASSERT_TRUE(record) << run.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    EXPECT_EQ(record->find("approximate"), std::string::npos) << *record;
}

INSTANTIATE_TEST_SUITE_P(Sway, ScaledChromiumScrollCapture,
                         testing::Values(ChromiumScaleCase{"scale2", 2.0},
                                         ChromiumScaleCase{"scale1_5", 1.5},
                                         ChromiumScaleCase{"scale1_25", 1.25}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Sway, ScaledScrollCapture,
    testing::Values(ScaleCase{"scale2", 2.0, ZENTU_LONG_MANUAL, true},
                    ScaleCase{"scale2BesideScale1", 2.0, ZENTU_SHORT_MANUAL, true, 1.0, true},
                    ScaleCase{"scale1_5", 1.5, ZENTU_SHORT_MANUAL, false},
                    ScaleCase{"scale1_25", 1.25, ZENTU_SHORT_MANUAL, false, 0.9}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::wayland_e2e
