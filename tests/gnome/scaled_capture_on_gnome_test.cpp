// Captures at the monitor's own pixels on mutter with its monitor at scale 2, in both of mutter's
// layout modes: a single shot with --pixels native and the server's nativecapture give every
// pixel of the monitor, equal to mutter's own screen cast of it, while the defaults keep the
// layout size (half each way in the logical mode, the monitor's pixels in the physical one).

#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/display_config.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/xclient/page_model.h"

#include <gtest/gtest.h>
#include <sstream>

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
    void SetUp() override {
        session_ = std::make_unique<GnomeSession>(monitorWidth, monitorHeight, GetParam());
        desktop_ = session_.get();
        BinaryOnGnome::SetUp();
        dialog_ = std::make_unique<ShareDialog>(*remote_, monitorWidth, monitorHeight);
    }
    void TearDown() override {
        BinaryOnGnome::TearDown();
        desktop_ = nullptr;
        session_.reset();
    }

    // Mutter's own picture of the monitor once the screen is still, from a cast begun now.
    ImageRef mutterPicture() {
        dialog_.reset();
        remote_ = std::make_unique<MutterRemote>();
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
    ASSERT_TRUE(applyMonitorScale(2.0));
    const nlohmann::json display = displayAtInterfaceScale(ZENTU_CAPTURE_BINARY, 2.0);
    const bool logical = mutterLayoutMode() == 1;
    const int layoutWidth = logical ? monitorWidth / 2 : monitorWidth;
    const int layoutHeight = logical ? monitorHeight / 2 : monitorHeight;
    ASSERT_EQ(display["w"], layoutWidth) << display.dump();
    ASSERT_EQ(display["pw"], monitorWidth) << display.dump();
    const ImageRef screen = mutterPicture();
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

INSTANTIATE_TEST_SUITE_P(Mutter, ScaledCaptureOnGnome,
                         ::testing::Values(GnomeSession::Layout::physical,
                                           GnomeSession::Layout::logical),
                         [](const auto& info) {
                             return info.param == GnomeSession::Layout::logical ? "logicalLayout"
                                                                                : "defaultLayout";
                         });

} // namespace
} // namespace zentu::test
