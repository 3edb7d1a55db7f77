// Window edges on KWin with its output at a fractional scale (1.5, 1.25), where a window's edges
// in the layout fall between output pixels: a native shot of the output shows the window where
// KWin's rounding puts it, and the window's rectangle from the window list, captured with
// --region and --pixels native, is exactly the window's pixels, no row of desktop and none of
// the window missing.

#include "tests/kde/binary_on_kwin.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>
#include <type_traits>

namespace zentu::test {
namespace {

constexpr std::uint32_t green = 0x30A050;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// The bounding box of the pixels of exactly that colour; all zero when none shows.
Box boxOfColour(const DecodedImage& image, std::uint32_t rgb) {
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) == Rgb::fromHex(rgb)) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box.right == 0 ? Box{} : box;
}

// How many pixels are not of that colour.
long pixelsOtherThan(const DecodedImage& image, std::uint32_t rgb) {
    long count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            count += image.at(x, y) == Rgb::fromHex(rgb) ? 0 : 1;
        }
    }
    return count;
}

template <class ScalePercent> class BinaryOnScaledKWin : public BinaryOnKWin {
  protected:
    static void SetUpTestSuite() { startDesktop(1, ScalePercent::value / 100.0); }
};
using Scales = ::testing::Types<std::integral_constant<int, 150>, std::integral_constant<int, 125>>;
TYPED_TEST_SUITE(BinaryOnScaledKWin, Scales);

// KWin draws each edge of a window at round(edge × scale) of the output's pixels, as its own
// sources say (each corner of a logical rectangle snapped to the nearest pixel). Measured on
// KWin 5.27 at 1.5: a 402 x 302 window at (439, 209) has its edges at 658.5, 313.5, 1261.5 and
// 766.5 and covers columns 659 to 1261, rows 314 to 766.
Box kwinPixelsOf(const ListedWindow& window, double scale) {
    const auto edge = [scale](int logical) {
        return static_cast<int>(std::lround(logical * scale));
    };
    return {edge(window.x), edge(window.y), edge(window.x + window.width),
            edge(window.y + window.height)};
}

bool fallsOnHalfAPixel(int logical, double scale) {
    const double pixels = logical * scale;
    return pixels - std::floor(pixels) == 0.5;
}

TYPED_TEST(BinaryOnScaledKWin, WindowRectangleGivesExactlyTheWindowsPixels) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    this->authorised(true);
    const double scale = TypeParam::value / 100.0;
    // KWin centres a new window: 402 x 302 lies at (439, 209), edges at half a pixel at 1.5 and
    // a quarter or three quarters at 1.25.
    const ListedWindow window = this->openWindow(green, 402, 302, "edges");
    ASSERT_FALSE(this->HasFailure());
    const Box expected = kwinPixelsOf(window, scale);
    if (scale == 1.5) {
        EXPECT_TRUE(fallsOnHalfAPixel(window.x, scale) && fallsOnHalfAPixel(window.y, scale))
            << "the window is at " << window.x << "," << window.y << ": no edge to tell apart";
    }

    const KWinRun shot = this->run({"--display-id", this->displayIdAt(0), "--pixels", "native"});
    ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
    const std::optional<DecodedImage> image = decodePng(shot.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, std::lround(kdeOutputWidth * scale));
    EXPECT_EQ(image->height, std::lround(kdeOutputHeight * scale));
    const Box drawn = boxOfColour(*image, green);
    EXPECT_EQ(std::tie(drawn.left, drawn.top, drawn.right, drawn.bottom),
              std::tie(expected.left, expected.top, expected.right, expected.bottom))
        << "KWin drew the window at " << drawn.left << "," << drawn.top << " - " << drawn.right
        << "," << drawn.bottom;

    const std::string region = std::to_string(window.width) + "x" + std::to_string(window.height) +
                               "+" + std::to_string(window.x) + "+" + std::to_string(window.y);
    const KWinRun cut = this->run({"--region", region, "--pixels", "native"});
    ASSERT_EQ(cut.status, exitCode(0)) << cut.err;
    const std::optional<DecodedImage> pixels = decodePng(cut.out);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, expected.right - expected.left);
    EXPECT_EQ(pixels->height, expected.bottom - expected.top);
    EXPECT_EQ(pixelsOtherThan(*pixels, green), 0) << "the cut-out holds more than the window";

    // A stream of the rectangle at its pixel size: KWin's own picture of the area, one for one.
    const std::unique_ptr<Process> server = this->start({"--server"});
    const std::string pixelSize = std::to_string(expected.right - expected.left) + " " +
                                  std::to_string(expected.bottom - expected.top);
    ASSERT_TRUE(isOkReply(sendCommand(*server, "streamstart " + this->displayIdAt(0) + " " +
                                                   std::to_string(window.x) + " " +
                                                   std::to_string(window.y) + " " +
                                                   std::to_string(window.width) + " " +
                                                   std::to_string(window.height) + " " + pixelSize)
                              .value_or("")));
    const std::optional<std::string> frame = sendCommand(*server, "streamframe");
    const std::optional<DecodedImage> streamed = frame ? decodePng(*frame) : std::nullopt;
    ASSERT_TRUE(streamed) << server->stderrSoFar();
    EXPECT_EQ(pixelsOtherThan(*streamed, green), 0) << "the stream holds more than the window";
    EXPECT_TRUE(isOkReply(sendCommand(*server, "streamstop").value_or("")));
}

} // namespace
} // namespace zentu::test
