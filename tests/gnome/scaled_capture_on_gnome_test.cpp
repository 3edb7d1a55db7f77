// Captures at the monitor's own pixels on mutter with its monitor at scale 2, in both of mutter's
// layout modes: a single shot with --pixels native and the server's nativecapture give every
// pixel of the monitor, equal to mutter's own screen cast of it, while the defaults keep the
// layout size (half each way in the logical mode, the monitor's pixels in the physical one); a
// scrolling capture through the portal gives the page at the monitor's pixels, as mutter draws
// it whole on a tall monitor at the same scale, and Chromium's page at the monitor's pixels as
// Chromium draws it whole at device scale 2.

#include "tests/e2e/capture_binary.h"
#include "tests/e2e_apps/test_page_case.h"
#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/bus_names.h"
#include "tests/gnome/chromium_kiosk.h"
#include "tests/gnome/display_config.h"
#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_comparison.h"
#include "tests/support/settled_screen.h"
#include "tests/support/xvfb_server.h"
#include "tests/xclient/page_model.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

// Mutter offers scale 2 only where the logical monitor stays large enough.
constexpr int monitorWidth = 2560;
constexpr int monitorHeight = 1440;

// How many pixels of the PNG differ from the frame, and where the first one is.
std::string differencesFrom(const DecodedImage& png, const Image& frame) {
    if (png.width != frame.width() || png.height != frame.height()) {
        return "size " + std::to_string(png.width) + "x" + std::to_string(png.height);
    }
    long count = 0;
    std::ostringstream first;
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            if (png.at(x, y) != Rgb::fromHex(pixelAt(frame, x, y)) && count++ == 0) {
                first << " first at " << x << "," << y;
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ" + first.str();
}

// Each test has a desktop of its own, in the layout mode of its parameter.
class ScaledCaptureOnGnome : public BinaryOnGnome,
                             public ::testing::WithParamInterface<GnomeSession::Layout> {
  protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() {}
    void SetUp() override { startDesktop(monitorWidth, monitorHeight); }
    void TearDown() override { stopDesktop(); }

    // A desktop with one monitor of that size at scale 1, in the layout mode of the parameter.
    void startDesktop(int width, int height,
                      GnomeSession::Placement placement = GnomeSession::Placement::automatic) {
        session_ = std::make_unique<GnomeSession>(width, height, GetParam(), placement);
        desktop_ = session_.get();
        BinaryOnGnome::SetUp();
        dialog_ = std::make_unique<ShareDialog>(*remote_, width, height);
    }
    void stopDesktop() {
        BinaryOnGnome::TearDown();
        desktop_ = nullptr;
        session_.reset();
    }

    // Puts the monitor at scale 2 and waits until the display list shows it; the display.
    static nlohmann::json scaleMonitorByTwo() {
        EXPECT_TRUE(applyMonitorScale(2.0));
        return displayAtInterfaceScale(ZENTU_CAPTURE_BINARY, 2.0);
    }

    // Mutter's own picture of the monitor once the screen is still, from a cast begun now (a cast
    // begun before the scale changed may keep its old size). The dialogs are then answered on it,
    // at `dialogScale`.
    ImageRef mutterPicture(int width, int height, int dialogScale) {
        dialog_.reset();
        remote_ = std::make_unique<MutterRemote>();
        dialog_ = std::make_unique<ShareDialog>(*remote_, width, height, dialogScale);
        return remote_->settledFrame(1000ms).image;
    }

    std::unique_ptr<GnomeSession> session_;
};

TEST_P(ScaledCaptureOnGnome, NativePixelsAreMuttersOwnPictureAndDefaultsTheLayoutSize) {
    // The grant is given at scale 1, where the share dialog's place is known; its token
    // restores the monitor after the scale changed.
    grantScreenCast();
    const ShownWindow page = openPage(600, 400, 4000, 40);
    ASSERT_FALSE(HasFailure());
    const nlohmann::json display = scaleMonitorByTwo();
    const bool logical = mutterLayoutMode() == 1;
    const int layoutWidth = logical ? monitorWidth / 2 : monitorWidth;
    const int layoutHeight = logical ? monitorHeight / 2 : monitorHeight;
    ASSERT_EQ(display["w"], layoutWidth) << display.dump();
    ASSERT_EQ(display["pw"], monitorWidth) << display.dump();
    const ImageRef screen = mutterPicture(monitorWidth, monitorHeight, 2);
    ASSERT_TRUE(screen && screen->width() == monitorWidth && screen->height() == monitorHeight);
    // The page is drawn at scale 2 in both modes: twice its size each way, its text in the
    // comparison.
    const std::optional<ScreenArea> drawn =
        areaOfColour(*screen, testwin::PageModel::backgroundRgb);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width, 1200);
    EXPECT_EQ(drawn->height, 800);

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool native;
    };
    for (const Case& c :
         {Case{"--pixels native", {"--pixels", "native"}, true}, Case{"no option", {}, false}}) {
        SCOPED_TRACE(c.name);
        const BinaryRun shot = run(c.arguments);
        ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
        const std::optional<DecodedImage> image = decodePng(shot.out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.native ? monitorWidth : layoutWidth);
        EXPECT_EQ(image->height, c.native ? monitorHeight : layoutHeight);
        if (c.native || !logical) {
            EXPECT_EQ(differencesFrom(*image, *screen), "");
        }
    }

    const std::string id = std::to_string(display["id"].get<std::uint32_t>());
    const std::unique_ptr<Process> server = start({"--server"});
    const std::optional<DecodedImage> native = decodePng(command(*server, "nativecapture " + id));
    ASSERT_TRUE(native) << server->stderrSoFar();
    EXPECT_EQ(differencesFrom(*native, *screen), "");
    const std::optional<DecodedImage> layout = decodePng(command(*server, id));
    ASSERT_TRUE(layout) << server->stderrSoFar();
    EXPECT_EQ(layout->width, layoutWidth);
    EXPECT_EQ(layout->height, layoutHeight);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

// The page window (600 x 200 in the layout, its page 1000 rows, 40 a wheel click) scrolled at
// scale 2 comes out at the monitor's pixels: 1200 wide, 2000 rows, 80 a click, every pixel as
// mutter draws the same page whole, in a window as tall as the page, on a monitor tall enough.
constexpr int pageWidth = 600;
constexpr int pageWindowHeight = 150;
constexpr int pageHeight = 1000;
constexpr int pageStep = 40;

// An area of the monitor's pixels as the layout region --region takes ("WxH+X+Y"), at the
// monitor's layout scale.
std::string layoutRegion(const ScreenArea& area, double layoutScale) {
    const auto layout = [&](int pixels) { return std::to_string(int(pixels / layoutScale)); };
    return layout(area.width) + "x" + layout(area.height) + "+" + layout(area.x) + "+" +
           layout(area.y);
}

// The pixels of an area of a frame, as a decoded image.
DecodedImage pictureOf(const Image& frame, const ScreenArea& area) {
    DecodedImage picture{area.width, area.height,
                         std::vector<std::uint8_t>(std::size_t{4} * area.width * area.height)};
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const std::uint32_t rgb = pixelAt(frame, area.x + x, area.y + y);
            std::uint8_t* pixel = &picture.rgba[(std::size_t{4} * y * area.width) + 4 * x];
            pixel[0] = static_cast<std::uint8_t>(rgb >> 16);
            pixel[1] = static_cast<std::uint8_t>(rgb >> 8);
            pixel[2] = static_cast<std::uint8_t>(rgb);
            pixel[3] = 0xFF;
        }
    }
    return picture;
}

// Where one dialog cannot ask for the screen and the pointer together (the portal's RemoteDesktop
// before version 2), the first of the two dialogs is answered with Share.
bool shareWithInteraction(ShareDialog& dialog) {
    return (remoteDesktopPortalVersion() >= 2 || dialog.shareMonitor()) &&
           dialog.shareWithInteraction();
}

// The page window is centred, as newer mutter places windows: in the logical mode mutter divides
// the wheel's point by the scale and the portal refuses points beyond the layout size, so a point
// passed in layout pixels turns the wheel at half its offset from the monitor's corner, above
// this window, and one in the stream's pixels right of the middle is refused. Near the corner,
// where mutter 43 puts windows by itself, either would still fall on the window.
TEST_P(ScaledCaptureOnGnome, ScrollCaptureIsThePageAsDrawnWholeOnATallMonitor) {
    // The reference, on a desktop of its own: a monitor of 1280 x 2100 pixels (640 x 1050 at 2).
    stopDesktop();
    startDesktop(1280, 2 * pageHeight + 100);
    DecodedImage reference;
    {
        const ShownWindow whole = openPage(pageWidth, pageHeight, pageHeight, pageStep);
        ASSERT_FALSE(HasFailure());
        scaleMonitorByTwo();
        const ImageRef tall = mutterPicture(1280, 2 * pageHeight + 100, 2);
        const std::optional<ScreenArea> area =
            areaOfColour(*tall, testwin::PageModel::backgroundRgb);
        ASSERT_TRUE(area && area->width == 2 * pageWidth && area->height == 2 * pageHeight);
        reference = pictureOf(*tall, *area);
    }
    stopDesktop();

    startDesktop(monitorWidth, monitorHeight, GnomeSession::Placement::centred);
    const ShownWindow window = openPage(pageWidth, pageWindowHeight, pageHeight, pageStep);
    ASSERT_FALSE(HasFailure());
    const double layoutScale = scaleMonitorByTwo()["scale"].get<double>();
    const ImageRef screen = mutterPicture(monitorWidth, monitorHeight, 2);
    const std::optional<ScreenArea> area = areaOfColour(*screen, testwin::PageModel::backgroundRgb);
    ASSERT_TRUE(area && area->width == 2 * pageWidth && area->height == 2 * pageWindowHeight);
    // Away from the corner: the wheel's point, near the window's right edge, lies right of the
    // monitor's middle.
    ASSERT_GT(area->x + area->width, monitorWidth / 2 + 20) << "mutter did not centre the window";
    const std::string region = layoutRegion(*area, layoutScale);

    std::future<bool> answered = answerDialog(shareWithInteraction);
    const BinaryRun capture = run({"--scroll-capture", "--region", region});
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    ASSERT_EQ(capture.status, exitCode(0)) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    EXPECT_EQ(pixelDifferences(*stitched, reference), "") << capture.err;
    const std::optional<std::string> record = pngText(capture.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capture.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
}

// foot, a real Wayland terminal, drawing at scale 2 as mutter asks in both modes, running less
// over the short manual: captured in a terminal of 40 rows, against the manual whole in foot on
// a monitor tall enough, at the same scale.

// foot's background: far from mutter's dark blue backdrop and dark, as the share dialog's
// detection needs the desktop behind it.
constexpr std::uint32_t footBackground = 0x602040;

// The bounding box of the pixels within a few levels of foot's background: found so, not by the
// exact colour, as newer mutter manages colour (a cast showed 102030 as 0d1c2e).
std::optional<ScreenArea> footArea(const Image& frame) {
    int left = frame.width(), top = frame.height(), right = -1, bottom = -1;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (near(Rgb::fromHex(pixelAt(frame, x, y)), Rgb::fromHex(footBackground), 12)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    return ScreenArea{left, top, right - left + 1, bottom - top + 1};
}

// foot of test::manPageColumns x `rows` showing the manual in less, on the fixture's desktop;
// `pagerEnvironment` is manPageEnvironment() or, for a terminal taller than the page,
// tallManPageEnvironment().
std::unique_ptr<Process>
startManualInFoot(const GnomeSession& desktop, int rows,
                  const std::map<std::string, std::optional<std::string>>& pagerEnvironment) {
    const std::string config = desktop.directory() + "/foot.ini";
    std::ofstream(config) << "[main]\nfont=DejaVu Sans Mono:size=10\npad=0x0\n"
                             "[cursor]\nblink=no\n[colors]\nbackground=602040\n"
                             "[csd]\npreferred=none\n";
    ProcessOptions options;
    options.argv = {installedProgram("foot"), "--config=" + config,
                    "--window-size-chars=" + std::to_string(manPageColumns) + "x" +
                        std::to_string(rows)};
    for (std::string& word : manPageCommandOnceSized(ZENTU_SHORT_MANUAL, rows)) {
        options.argv.push_back(std::move(word));
    }
    options.environment = desktop.environment();
    for (const auto& [name, value] : pagerEnvironment) {
        options.environment[name] = value;
    }
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    return std::make_unique<Process>(std::move(options));
}

TEST_P(ScaledCaptureOnGnome, LessInFootIsWholeAndEqualsItsTallRendering) {
    ASSERT_FALSE(installedProgram("foot").empty()) << "foot is not installed";
    const int lines = manPageLines(ZENTU_SHORT_MANUAL);
    const int tallRows = tallManPageRows(lines);
    // 17 layout rows a line is more than foot takes at this font.
    const int tallHeight = 2 * (17 * tallRows + 40);
    stopDesktop();
    startDesktop(2000, tallHeight);
    DecodedImage reference;
    {
        ASSERT_TRUE(scaleMonitorByTwo().is_object());
        remote_ = std::make_unique<MutterRemote>();
        const std::unique_ptr<Process> terminal =
            startManualInFoot(*session_, tallRows, tallManPageEnvironment());
        std::this_thread::sleep_for(1000ms);
        const ImageRef tall = remote_->settledFrame(2000ms).image;
        const std::optional<ScreenArea> area = footArea(*tall);
        ASSERT_TRUE(area) << "foot did not show on the tall monitor: " << tall->width() << "x"
                          << tall->height() << ", at its centre " << std::hex
                          << pixelAt(*tall, tall->width() / 2, tall->height() / 2);
        reference = pictureOf(*tall, *area);
    }
    stopDesktop();

    startDesktop(monitorWidth, monitorHeight);
    const double layoutScale = scaleMonitorByTwo()["scale"].get<double>();
    remote_ = std::make_unique<MutterRemote>();
    const std::unique_ptr<Process> terminal =
        startManualInFoot(*session_, manPageScreenRows, manPageEnvironment());
    std::this_thread::sleep_for(1000ms);
    const ImageRef screen = remote_->settledFrame(2000ms).image;
    dialog_ = std::make_unique<ShareDialog>(*remote_, monitorWidth, monitorHeight, 2);
    const std::optional<ScreenArea> area = footArea(*screen);
    ASSERT_TRUE(area) << "foot did not show: at the monitor's centre " << std::hex
                      << pixelAt(*screen, monitorWidth / 2, monitorHeight / 2);
    ASSERT_EQ(area->width, reference.width);
    const std::string region = layoutRegion(*area, layoutScale);

    std::future<bool> answered = answerDialog(shareWithInteraction);
    const BinaryRun capture = run({"--scroll-capture", "--region", region});
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    ASSERT_EQ(capture.status, exitCode(0)) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    // The manual's lines; the prompt under them reads differently (it names the top line).
    const int rowHeight = reference.height / tallRows;
    const RowComparison rows = compareRows(*stitched, reference, 0, 0, lines * rowHeight);
    std::printf("foot + less at scale 2 on mutter: %d of %d rows equal, stitched %dx%d, "
                "reference %dx%d\n%s",
                rows.equalRows, rows.comparedRows, stitched->width, stitched->height,
                reference.width, reference.height, capture.err.c_str());
    EXPECT_EQ(stitched->width, reference.width);
    EXPECT_EQ(stitched->height, reference.height) << capture.err;
    EXPECT_EQ(rows.equalRows, rows.comparedRows) << capture.err;
    const std::optional<std::string> record = pngText(capture.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capture.err;
    EXPECT_TRUE(record->starts_with("{\"stoppedBecause\":\"endOfContent\"")) << *record;
}

// Chromium's page in Chromium's own drawing at device scale 2, whole on an Xvfb screen as tall as
// the page: X11, where the scale is forced, draws it as Chromium does on a monitor at scale 2.
DecodedImage chromiumAtTwoWhole(const PageCase& page) {
    XvfbServer tall(
        {std::to_string(monitorWidth) + "x" + std::to_string(2 * testPageRows + 100) + "x24"});
    TemporaryDirectory profile;
    const std::unique_ptr<Process> browser = startChromiumKiosk(
        pageUrl(page), profile.path().string(), monitorWidth / 2, testPageRows,
        {{"DISPLAY", tall.display()}, {"WAYLAND_DISPLAY", std::nullopt}}, true, 2.0);
    EXPECT_TRUE(
        waitForStillContent(tall.display(), RootRect{0, 0, monitorWidth, 1000}, 1500ms, 60000ms));
    const e2e::CaptureRun shot = e2e::runCapture(tall.display(), {});
    EXPECT_EQ(shot.status, exitCode(0)) << shot.err;
    return decodePng(shot.out).value_or(DecodedImage{});
}

// Chromium full-screen on the monitor at scale 2, drawing at the monitor's scale, scrolled through
// the portal: the page with floating parts (light on dark, so that the share dialog still shows
// over it) at the monitor's pixels, row for row as Chromium draws it whole.
TEST_P(ScaledCaptureOnGnome, ChromiumPageIsWholeAtTheMonitorsPixels) {
    ASSERT_FALSE(installedProgram("chromium").empty()) << "chromium is not installed";
    const PageCase page{"floatingButtonAtScale2", "floating_parts.html", "?theme=dark#always", 360,
                        0.995};
    const DecodedImage reference = chromiumAtTwoWhole(page);
    ASSERT_EQ(reference.width, monitorWidth);

    const nlohmann::json display = scaleMonitorByTwo();
    TemporaryDirectory profile;
    const std::unique_ptr<Process> browser =
        startChromiumKiosk(pageUrl(page), profile.path().string(), monitorWidth / 2,
                           monitorHeight / 2, desktop_->environment(), false, 2.0);
    mutterPicture(monitorWidth, monitorHeight, 2);
    const Rgb background = reference.at(4, 4);
    ASSERT_TRUE(remote_->waitForFrame(
        [&](const Image& image) { return Rgb::fromHex(pixelAt(image, 4, 4)) == background; },
        60000ms));
    remote_->settledFrame(1500ms);

    std::future<bool> answered = answerDialog(shareWithInteraction);
    const BinaryRun capture = run(
        {"--scroll-capture", "--region", display["w"].dump() + "x" + display["h"].dump() + "+0+0"});
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close: "
                                << capture.err;
    const std::optional<std::string> record = pngText(capture.out, "zentu-scroll-capture");
    ASSERT_TRUE(record) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    // The page without Chromium's scrollbar, 15 layout pixels wide.
    EXPECT_EQ(stitched->width, monitorWidth - 2 * 15);
    const int pageHeight = 2 * testPageRows;
    const RowComparison rows =
        compareRows(*stitched, reference, 0, 0, pageHeight - 2 * page.bottomRowsSkipped);
    printPageCapture(page, rows, stitched->height, *record, capture.err);
    expectWholeAndRightOrAnHonestEnd(
        page, {*record, capture.status, stitched->height, rows.fraction(), capture.err},
        pageHeight);
}

INSTANTIATE_TEST_SUITE_P(Mutter, ScaledCaptureOnGnome,
                         ::testing::Values(GnomeSession::Layout::physical,
                                           GnomeSession::Layout::logical),
                         [](const auto& info) {
                             return info.param == GnomeSession::Layout::logical ? "logicalLayout"
                                                                                : "defaultLayout";
                         });

} // namespace
} // namespace zentu::test
