#include "capture/encode/png_encoder.h"
#include "tests/encode/decoded_images.h"
#include "tests/encode/test_images.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

using test::Pattern;
using test::TestImage;

// Encodes the view, checks the header and that libspng decodes exactly the view's pixels.
void expectLosslessPng(const ImageView& view, const png::EncodeSettings& settings = {}) {
    const auto file = png::encodeWith(view, settings);
    ASSERT_TRUE(file.ok());
    const auto header = test::readPngHeader(*file);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, view.width);
    EXPECT_EQ(header->height, view.height);
    EXPECT_EQ(header->bitDepth, 8);
    EXPECT_EQ(header->colourType, 2) << "opaque RGB";
    const auto decoded = test::decodePng(*file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->rgb == test::toRgb(view).rgb) << "pixels differ after the round trip";
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    Pattern pattern;
    int paddingBytes;
};

// Names the case in failure messages (gtest would otherwise dump its bytes, padding included).
void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

class PngRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const RoundTripCase& c = GetParam();
    const TestImage image(c.width, c.height, c.pattern, c.paddingBytes);
    expectLosslessPng(image.view());
}

// Sizes cover one pixel, single rows and columns (Sub and Up have no neighbour there), odd sizes,
// and images of several compressor hand-overs; noise is incompressible, so the compressor must
// fall back to stored blocks.
INSTANTIATE_TEST_SUITE_P(
    Images, PngRoundTrip,
    testing::Values(RoundTripCase{"OnePixel", 1, 1, Pattern::gradient, 0},
                    RoundTripCase{"OneRow", 33, 1, Pattern::noise, 0},
                    RoundTripCase{"OneColumn", 1, 41, Pattern::noise, 0},
                    RoundTripCase{"OddSizePadded", 257, 131, Pattern::gradient, 12},
                    RoundTripCase{"Flat", 1920, 1080, Pattern::flat, 0},
                    RoundTripCase{"Stripes", 999, 333, Pattern::stripes, 4},
                    RoundTripCase{"NoiseManyBands", 640, 480, Pattern::noise, 0},
                    RoundTripCase{"WideNoise", 16384, 3, Pattern::noise, 0}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(PngEncoder, CropViewSharingABiggerImageEncodesOnlyTheCrop) {
    const TestImage whole(300, 200, Pattern::noise);
    const auto crop = whole.view().crop(17, 23, 101, 77);
    ASSERT_TRUE(crop.has_value());
    expectLosslessPng(*crop);
}

TEST(PngEncoder, RealScreenFrameDecodesToTheSamePixels) {
    const std::string path = ZENTU_SAMPLE_FRAME;
    const auto frame = test::loadPngAsBgrx(path);
    ASSERT_NE(frame, nullptr) << "cannot read the sample frame " << path;
    expectLosslessPng(frame->view());
}

// The benchmark compares these settings for size and speed; each must still be a correct PNG.
TEST(PngEncoder, EverySettingTheBenchmarkComparesIsLossless) {
    const TestImage image(203, 97, Pattern::stripes, 8);
    const TestImage noise(203, 97, Pattern::noise, 8);
    for (int level = 0; level <= 3; ++level) {
        for (auto choice :
             {png::FilterChoice::alwaysNone, png::FilterChoice::alwaysSub,
              png::FilterChoice::alwaysUp, png::FilterChoice::alwaysPaeth,
              png::FilterChoice::smallestSumCheap, png::FilterChoice::smallestSumAll}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", filter choice " +
                         std::to_string(static_cast<int>(choice)));
            expectLosslessPng(image.view(), {choice, level});
            expectLosslessPng(noise.view(), {choice, level});
        }
    }
}

TEST(PngEncoder, CompressesScreenLikeContent) {
    const TestImage image(1920, 1080, Pattern::stripes);
    const auto file = encodePNG(image.view());
    ASSERT_TRUE(file.ok());
    EXPECT_LT(file->size(), std::size_t{1920} * 1080 * 3 / 20);
}

TEST(PngEncoder, TallerThanAnyScreenOnlyWhenTheSettingsAllowIt) {
    // A stitched scrolling capture: 20000 rows of 8 pixels, each row its own grey.
    constexpr int width = 8;
    constexpr int height = 20000;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 4 * height);
    for (int y = 0; y < height; ++y) {
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 4, width * 4,
                    static_cast<std::uint8_t>(y));
    }
    const ImageView tall{pixels.data(), width, height, static_cast<std::size_t>(width) * 4};
    EXPECT_FALSE(encodePNG(tall));
    png::EncodeSettings settings;
    settings.maxHeight = height;
    const auto file = png::encodeWith(tall, settings);
    ASSERT_TRUE(file);
    const auto decoded = test::decodePng(*file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->height, height);
    EXPECT_EQ(decoded->rgb.at((static_cast<std::size_t>(19999) * width + 3) * 3),
              static_cast<std::uint8_t>(19999));
    settings.maxHeight = height - 1;
    EXPECT_FALSE(png::encodeWith(tall, settings));
}

} // namespace
} // namespace zentu
