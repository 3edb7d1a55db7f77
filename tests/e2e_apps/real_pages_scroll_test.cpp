// Scrolling capture of pages that behave like real sites (floating buttons and banners, sticky
// table heads, images that fade in as they load, dark code, animations) in Chromium on Xvfb, each
// against the same page in a window as tall as the page on a very tall screen. A capture either
// ends with the whole page, row for row right, or says it could not (exit 2 with its reason):
// never a wrong or partial page reported whole.

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/real_apps.h"
#include "tests/support/xvfb_server.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zentu::e2e {
namespace {

constexpr std::chrono::milliseconds startPatience{60000};
// Every test page is this tall and lays out the same at any window width.
constexpr int pageRows = 6000;
// Drawn before any animated widget: waited on until it stays the same.
constexpr test::RootRect stillPart{0, 0, 1000, 500};

struct PageCase {
    const char* name;
    const char* file;
    const char* fragment;
    // Rows at the bottom left out of the comparison: what floats over the last screen (a
    // button, a chat bubble) shows in the tall reference there, and a capture may leave it out.
    int bottomRowsSkipped;
    // The share of compared rows that must equal the reference: animated widgets show another
    // moment in the reference.
    double rowsEqualGoal;
    // The page must come out whole; otherwise an honest exit 2 also passes.
    bool mustBeWhole;
};

test::DecodedImage screenshot(const std::string& display) {
    const CaptureRun run = runCapture(display, {});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    return test::decodePng(run.out).value_or(test::DecodedImage{});
}

std::string pageUrl(const PageCase& c) {
    return std::string("file://") + ZENTU_TEST_PAGES + "/" + c.file + c.fragment;
}

test::DecodedImage tallReference(const std::string& url) {
    test::XvfbServer tall({"1280x6100x24"});
    test::ChromiumPage browser(tall.display(), url, 1280, pageRows);
    EXPECT_TRUE(test::waitForStillContent(tall.display(), stillPart,
                                          std::chrono::milliseconds(1500), startPatience));
    return screenshot(tall.display());
}

void report(const PageCase& c, const RowComparison& rows, int stitchedHeight,
            const std::string& record, const std::string& log) {
    std::printf("%s: %s\n  %d of %d rows equal to the reference (%.2f%%), stitched %d rows\n%s",
                c.name, record.c_str(), rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(),
                stitchedHeight, log.c_str());
    for (const auto& [first, last] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", first, last);
    }
}

class ChromiumTestPages : public testing::TestWithParam<PageCase> {};

TEST_P(ChromiumTestPages, WholeAndRightOrAnHonestEnd) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_FALSE(test::installedProgram("chromium").empty()) << "chromium is not installed";
    const PageCase& c = GetParam();
    const test::DecodedImage reference = tallReference(pageUrl(c));

    test::XvfbServer xvfb({"1280x1024x24"});
    test::ChromiumPage browser(xvfb.display(), pageUrl(c), 1280, 1024);
    ASSERT_TRUE(test::waitForStillContent(xvfb.display(), stillPart,
                                          std::chrono::milliseconds(1500), startPatience));
    const CaptureRun run = runCapture(xvfb.display(), {"--scroll-capture"});
    const auto record = test::pngText(run.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    const RowComparison rows =
        compareRows(*stitched, reference, 0, 0, pageRows - c.bottomRowsSkipped);
    report(c, rows, stitched->height, *record, run.err);
    const bool reportedWhole = record->starts_with("{\"stoppedBecause\":\"endOfContent\"");
    if (c.mustBeWhole) {
        EXPECT_TRUE(reportedWhole) << *record;
    }
    if (reportedWhole) {
        EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
        EXPECT_EQ(stitched->height, pageRows) << run.err;
        EXPECT_GE(rows.fraction(), c.rowsEqualGoal) << run.err;
    } else {
        EXPECT_EQ(run.status, test::exitCode(2)) << *record << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ChromiumTestPages,
    testing::Values(PageCase{"floatingButtonFromTheStart", "floating_parts.html", "#always", 360,
                             0.995, true},
                    PageCase{"floatingButtonFadingIn", "floating_parts.html", "", 360, 0.995, true},
                    PageCase{"stickyTableHead", "sticky_table.html", "", 0, 0.995, true},
                    PageCase{"lazyImagesFadingIn", "lazy_images.html", "", 0, 0.995, true},
                    PageCase{"darkCodeWithLineNumbers", "dark_code.html", "", 0, 0.995, true},
                    PageCase{"animatedWidgets", "animations.html", "", 0, 0.97, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::e2e
