// Scrolling capture through the desktop portal on a private headless mutter: frames over PipeWire,
// the wheel through RemoteDesktop, on a page window of the tests' own client whose every row is
// known. With remote interaction granted the whole page comes back, row for row, recorded as the
// end of the content; with it refused the capture fails with the reason, never one screen passed
// off as the page.

#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/bus_names.h"
#include "tests/support/decoded_image.h"
#include "tests/support/row_comparison.h"
#include "tests/xclient/page_image.h"

namespace zentu::test {
namespace {

// Low enough that the light page, wherever mutter places it, leaves dark the desktop below the
// monitor's centre, where the harness sees whether the share dialog is open. At this height a
// three-click turn's overlap, at the fifth turn, holds so little of the page that shifts a row or
// two apart fit it alike: the capture must not stitch one of them.
constexpr int windowWidth = 600;
constexpr int windowHeight = 200;
constexpr int pageHeight = 3000;
constexpr int stepPx = 40;

std::string regionOf(const ScreenArea& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.x) + "+" + std::to_string(area.y);
}

// Where one dialog cannot ask for the screen and the pointer together (the portal's RemoteDesktop
// before version 2), the first frame asks for the screen alone and the first turn for the pointer:
// the first of the two dialogs is answered with Share.
bool shareScreenFirstWhereAsked(ShareDialog& dialog) {
    return remoteDesktopPortalVersion() >= 2 || dialog.shareMonitor();
}

class ScrollCaptureOnGnome : public BinaryOnGnome {};

TEST_F(ScrollCaptureOnGnome, WholePageWithRemoteInteractionGranted) {
    const ShownWindow window = openPage(windowWidth, windowHeight, pageHeight, stepPx);
    ASSERT_FALSE(HasFailure());
    std::future<bool> answered = answerDialog(
        [](ShareDialog& d) { return shareScreenFirstWhereAsked(d) && d.shareWithInteraction(); });
    const BinaryRun capture = run({"--scroll-capture", "--region", regionOf(window.area)});
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    ASSERT_EQ(capture.status, exitCode(0)) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    const RowComparison rows = compareRows(
        *stitched,
        testwin::pageImage(testwin::PageModel(windowWidth * 4, pageHeight), stitched->width), 0, 0,
        pageHeight);
    EXPECT_EQ(stitched->height, pageHeight) << capture.err;
    EXPECT_EQ(rows.equalRows, pageHeight) << capture.err;
    EXPECT_GE(stitched->width, windowWidth - 20) << capture.err;
    const std::optional<std::string> record = pngText(capture.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capture.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
    // The first turn, one click, is the first wheel event of a fresh session: it must not be lost
    // on the way. Where the pointer has a dialog of its own, that dialog opens during the first
    // turn and its closing is what the turn sees change: the next turn catches up, as the whole
    // page above shows.
    if (remoteDesktopPortalVersion() >= 2) {
        EXPECT_NE(capture.err.find("step 1: moved " + std::to_string(stepPx) + " px"),
                  std::string::npos)
            << capture.err;
    }
}

TEST_F(ScrollCaptureOnGnome, RefusedRemoteInteractionFailsWithTheReason) {
    const ShownWindow window = openPage(windowWidth, windowHeight, pageHeight, stepPx);
    ASSERT_FALSE(HasFailure());
    // Shared with "Allow remote interaction" left off, as it starts: frames but no pointer.
    std::future<bool> answered = answerDialog(
        [](ShareDialog& d) { return shareScreenFirstWhereAsked(d) && d.shareMonitor(); });
    const auto started = std::chrono::steady_clock::now();
    const BinaryRun capture = run({"--scroll-capture", "--region", regionOf(window.area)});
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    EXPECT_EQ(capture.status, exitCode(1)) << capture.err;
    EXPECT_TRUE(capture.out.empty()) << capture.err;
    EXPECT_NE(capture.err.find("input was not delivered: the desktop did not grant the pointer"),
              std::string::npos)
        << capture.err;
    // The answer is known once the dialog closes: a second dialog waited out (the dialog bound is
    // a minute) is the fault this bound catches, far from the few seconds a run takes.
    EXPECT_LT(took, std::chrono::seconds(30)) << capture.err;
    EXPECT_FALSE(awaitLine(*window.process, "scrolled ", std::chrono::milliseconds(500)));
}

} // namespace
} // namespace zentu::test
