// Scrolling capture of real applications, each against a reference: the same document shown by
// the same application in a window tall enough for all of it, on a very tall screen. The share
// of rows equal to the reference is printed; a stitch that repeats or loses rows at a seam moves
// every row below it and shows as a wrong height and a low share.

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/real_apps.h"
#include "tests/support/xvfb_server.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace zentu::e2e {
namespace {

constexpr double rowsEqualGoal = 0.995;
constexpr std::chrono::milliseconds startPatience{60000};

// The stitched capture of the window of the named application under the pointer (Xvfb starts
// with the pointer in the middle of the screen).
test::DecodedImage scrollCapture(const std::string& display, std::string* log,
                                 std::optional<std::string>* record = nullptr) {
    const CaptureRun run = runCapture(display, {"--scroll-capture"});
    *log = run.err;
    if (record != nullptr) {
        *record = test::pngText(run.out, "zentu-scroll-capture");
    }
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    auto image = test::decodePng(run.out);
    EXPECT_TRUE(image) << run.err;
    return image.value_or(test::DecodedImage{});
}

test::DecodedImage screenshot(const std::string& display) {
    const CaptureRun run = runCapture(display, {});
    EXPECT_EQ(run.status, test::exitCode(0)) << run.err;
    return test::decodePng(run.out).value_or(test::DecodedImage{});
}

void report(const char* application, const RowComparison& rows, int stitchedHeight,
            int referenceHeight, const std::string& log) {
    std::printf("%s: %d of %d rows equal to the reference (%.2f%%), stitched %d rows, reference "
                "%d rows\n%s",
                application, rows.equalRows, rows.comparedRows, 100.0 * rows.fraction(),
                stitchedHeight, referenceHeight, log.c_str());
    for (const auto& [first, last] : rows.differingRuns) {
        std::printf("  rows %d-%d differ\n", first, last);
    }
    testing::Test::RecordProperty("rowsEqualPercent", std::to_string(100.0 * rows.fraction()));
}

// The same page plain, and with every paragraph a link under the pointer (Xvfb starts with it in
// the middle of the screen): a browser shows a hovered link's address in a bubble over the page's
// bottom-left corner, which must never end up in the picture nor end the capture early.
struct ChromiumCase {
    const char* name;
    const char* fragment;
};

class ChromiumPages : public testing::TestWithParam<ChromiumCase> {};

TEST_P(ChromiumPages, LongPageEqualsItsTallRendering) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_FALSE(test::installedProgram("chromium").empty()) << "chromium is not installed";
    const std::string url = std::string("file://") + ZENTU_LONG_PAGE + GetParam().fragment;
    // The page is 6000 pixels tall and lays out the same at any window width.
    constexpr int pageRows = 6000;
    // Inside the window, so that a window not painted yet (all white) does not count as drawn.
    constexpr test::RootRect pageArea{0, 0, 1200, 1000};

    test::DecodedImage reference;
    {
        test::XvfbServer tall({"1280x6100x24"});
        test::ChromiumPage browser(tall.display(), url, 1280, 6100);
        ASSERT_TRUE(test::waitForStillContent(tall.display(), pageArea,
                                              std::chrono::milliseconds(1500), startPatience));
        reference = screenshot(tall.display());
    }

    test::XvfbServer xvfb({"1280x1024x24"});
    test::ChromiumPage browser(xvfb.display(), url, 1280, 1024);
    ASSERT_TRUE(test::waitForStillContent(xvfb.display(), pageArea, std::chrono::milliseconds(1500),
                                          startPatience));
    std::string log;
    std::optional<std::string> record;
    const test::DecodedImage stitched = scrollCapture(xvfb.display(), &log, &record);
    const RowComparison rows = compareRows(stitched, reference, 0, 0, pageRows);
    report(GetParam().name, rows, stitched.height, pageRows, log);
    EXPECT_EQ(stitched.height, pageRows) << log;
    EXPECT_GE(rows.fraction(), rowsEqualGoal) << log;
    ASSERT_TRUE(record) << log;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
}

INSTANTIATE_TEST_SUITE_P(Chromium, ChromiumPages,
                         testing::Values(ChromiumCase{"chromium", ""},
                                         ChromiumCase{"chromiumPointerOnALink", "#links"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealApplications, LessInXtermManPageEqualsItsTallRendering) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    ASSERT_FALSE(test::installedProgram("xterm").empty()) << "xterm is not installed";
    const int lines = test::manPageLines(ZENTU_LONG_MANUAL);
    ASSERT_GT(lines, 100);

    test::DecodedImage reference;
    test::RootRect tallWindow;
    {
        test::XvfbServer tall({test::tallManPageScreen(lines)});
        test::ManPageTerminal terminal(tall.display(), ZENTU_LONG_MANUAL, test::manPageColumns,
                                       test::tallManPageRows(lines));
        ASSERT_TRUE(test::waitForStillContent(tall.display(), test::manPageTextArea,
                                              std::chrono::milliseconds(1000), startPatience));
        const auto window = windowOf(tall.display(), "XTerm");
        ASSERT_TRUE(window);
        tallWindow = *window;
        reference = screenshot(tall.display());
    }

    test::XvfbServer xvfb({"1024x768x24"});
    test::ManPageTerminal terminal(xvfb.display(), ZENTU_LONG_MANUAL, test::manPageColumns,
                                   test::manPageScreenRows);
    ASSERT_TRUE(test::waitForStillContent(xvfb.display(), test::manPageTextArea,
                                          std::chrono::milliseconds(1000), startPatience));
    std::string log;
    const test::DecodedImage stitched = scrollCapture(xvfb.display(), &log);
    const RowComparison rows =
        compareRows(stitched, reference, tallWindow.x, tallWindow.y,
                    test::manPageComparedRows(tallWindow.height, lines, test::xtermBorderBelow));
    report("xterm + less", rows, stitched.height, tallWindow.height, log);
    EXPECT_EQ(stitched.height, tallWindow.height) << log;
    EXPECT_GE(rows.fraction(), rowsEqualGoal) << log;
}

} // namespace
} // namespace zentu::e2e
