// Scrolling capture through the desktop portal of test pages that behave like real sites, in
// Chromium drawing natively on a private headless mutter (kiosk, the whole monitor): frames over
// PipeWire, the wheel through RemoteDesktop. Each stitched page is judged row by row against
// Chromium's own rendering of the page in a window as tall as the page on a very tall Xvfb
// screen. The pages are drawn light on dark, so that the share dialog still shows where the
// harness looks for it (its light body over a dark desktop).

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/test_page_case.h"
#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/bus_names.h"
#include "tests/gnome/chromium_kiosk.h"
#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/row_comparison.h"
#include "tests/support/xvfb_server.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>

namespace zentu::test {
namespace {

constexpr int pageRows = testPageRows;
constexpr std::chrono::milliseconds startPatience{60000};
// Drawn before any animated widget: waited on until it stays the same.
constexpr RootRect stillPart{0, 0, 1000, 500};

// The page in Chromium on X11 in a window as tall as the page. This process's environment leads
// to mutter: the reference's programs are kept off it.
DecodedImage tallReference(const PageCase& c) {
    XvfbServer tall({"1280x6100x24"});
    const std::map<std::string, std::optional<std::string>> x11 = {
        {"DISPLAY", tall.display()}, {"WAYLAND_DISPLAY", std::nullopt}};
    TemporaryDirectory profile;
    const auto browser = startChromiumKiosk(pageUrl(c), profile.path().string(), gnomeMonitorWidth,
                                            pageRows, x11, true);
    EXPECT_TRUE(waitForStillContent(tall.display(), stillPart, std::chrono::milliseconds(1500),
                                    startPatience));
    const e2e::CaptureRun shot = e2e::runCapture(tall.display(), {});
    EXPECT_EQ(shot.status, exitCode(0)) << shot.err;
    return decodePng(shot.out).value_or(DecodedImage{});
}

class PagesThroughThePortal : public BinaryOnGnome, public ::testing::WithParamInterface<PageCase> {
  protected:
    // Chromium on mutter, full-screen, showing the page.
    std::unique_ptr<Process> startOnMutter(const std::string& url) {
        return startChromiumKiosk(url, profile_.path().string(), gnomeMonitorWidth,
                                  gnomeMonitorHeight, desktop_->environment(), false);
    }

    TemporaryDirectory profile_;
};

TEST_P(PagesThroughThePortal, WholeAndRightOrAnHonestEnd) {
    ASSERT_FALSE(installedProgram("chromium").empty()) << "chromium is not installed";
    const PageCase& c = GetParam();
    const DecodedImage reference = tallReference(c);
    const std::unique_ptr<Process> browser = startOnMutter(pageUrl(c));
    // Shown once mutter's screen shows the page's background and then rests a while.
    const Rgb background = reference.at(4, 4);
    ASSERT_TRUE(remote_->waitForFrame(
        [&](const Image& image) { return Rgb::fromHex(pixelAt(image, 4, 4)) == background; },
        startPatience));
    remote_->settledFrame(std::chrono::milliseconds(1500));
    std::future<bool> answered = answerDialog([](ShareDialog& d) {
        return (remoteDesktopPortalVersion() >= 2 || d.shareMonitor()) && d.shareWithInteraction();
    });
    const auto started = std::chrono::steady_clock::now();
    const BinaryRun capture = run(
        {"--scroll-capture", "--region",
         std::to_string(gnomeMonitorWidth) + "x" + std::to_string(gnomeMonitorHeight) + "+0+0"});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    const std::optional<std::string> record = pngText(capture.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    const RowComparison rows =
        compareRows(*stitched, reference, 0, 0, pageRows - c.bottomRowsSkipped);
    printPageCapture(c, rows, stitched->height, *record, capture.err);
    // A figure for docs/performance.md (the share dialog's answer included), not a judgement.
    std::printf("  capture took %.1f s: %.0f rows/s\n", took.count(),
                stitched->height / took.count());
    expectWholeAndRightOrAnHonestEnd(
        c, {*record, capture.status, stitched->height, rows.fraction(), capture.err}, pageRows);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagesThroughThePortal,
    ::testing::Values(PageCase{"floatingButtonFromTheStart", "floating_parts.html",
                               "?theme=dark#always", 360, 0.995},
                      PageCase{"darkCodeWithLineNumbers", "dark_code.html", "", 0, 0.995},
                      PageCase{"animatedWidgets", "animations.html", "?theme=dark", 0, 0.97,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::test
