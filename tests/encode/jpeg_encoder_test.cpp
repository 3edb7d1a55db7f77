/*
 * Encodes synthetic images as JPEG, decodes them with TurboJPEG and checks size and colour. JPEG
 * is lossy, so pixels are compared by mean difference or within a tolerance, not for equality.
 * Most tests go through encodeAndDecode, which records a failure and returns an empty image when
 * either step fails; the size checks that follow then fail as well. The remaining tests look at
 * the encoded bytes or at the mapping of quality values.
 */
#include "capture/encode/jpeg_encoder.h"
#include "tests/encode/decoded_images.h"
#include "tests/encode/test_images.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

namespace zentu {
namespace {

using test::Pattern;
using test::TestImage;

// The mean absolute difference per channel byte between two equally sized images.
double meanAbsoluteDifference(const test::RgbImage& a, const test::RgbImage& b) {
    double sum = 0;
    // The index runs over a and reads b at the same place, so callers check the decoded size
    // first. Two empty images would give 0 / 0, a NaN, which fails any less-than check.
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    }
    return sum / static_cast<double>(a.rgb.size());
}

// Encodes the view and decodes it with TurboJPEG.
test::RgbImage encodeAndDecode(const ImageView& view, double quality = defaultJpegQuality) {
    const auto file = encodeJPEG(view, quality);
    EXPECT_TRUE(file.ok());
    const auto decoded = file ? test::decodeJpeg(*file) : std::nullopt;
    EXPECT_TRUE(decoded.has_value());
    return decoded.value_or(test::RgbImage{});
}

TEST(JpegEncoder, DecodesToTheSizeAndColoursOfTheView) {
    // Neither side is a multiple of 8 (251 = 31 * 8 + 3, 117 = 14 * 8 + 5), so the last blocks are
    // partly filled. With 20 padding bytes the stride is 251 * 4 + 20 = 1024.
    const TestImage image(251, 117, Pattern::gradient, 20);
    const test::RgbImage decoded = encodeAndDecode(image.view());
    ASSERT_EQ(decoded.width, 251);
    ASSERT_EQ(decoded.height, 117);
    EXPECT_LT(meanAbsoluteDifference(decoded, test::toRgb(image.view())), 2.0);
}

TEST(JpegEncoder, KeepsRedAndBlueApart) {
    const TestImage image(64, 64, Pattern::flat);
    const test::RgbImage decoded = encodeAndDecode(image.view());
    // Guards the indexing below, since a failed decode returns no bytes.
    ASSERT_EQ(decoded.rgb.size(), std::size_t{64} * 64 * 3);
    // The flat colour is B 0x30, G 0x80, R 0xC0.
    EXPECT_NEAR(decoded.rgb[0], 0xC0, 3);
    // Three levels leave room for compression loss, yet swapped red and blue would be off by 0xC0
    // - 0x30 = 144.
    EXPECT_NEAR(decoded.rgb[1], 0x80, 3);
    EXPECT_NEAR(decoded.rgb[2], 0x30, 3);
}

TEST(JpegEncoder, CropViewSharingABiggerImageEncodesOnlyTheCrop) {
    const TestImage whole(400, 300, Pattern::gradient);
    // The crop ends at column 251 and row 152, inside the 400x300 image, so wrongly stepped rows
    // would pick up neighbouring pixels.
    const auto crop = whole.view().crop(101, 53, 150, 99);
    ASSERT_TRUE(crop.has_value());
    const test::RgbImage decoded = encodeAndDecode(*crop);
    ASSERT_EQ(decoded.width, 150);
    ASSERT_EQ(decoded.height, 99);
    EXPECT_LT(meanAbsoluteDifference(decoded, test::toRgb(*crop)), 2.0);
}

TEST(JpegEncoder, OnePixelImage) {
    const TestImage image(1, 1, Pattern::flat);
    const test::RgbImage decoded = encodeAndDecode(image.view());
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
}

// Worst case for the output size: a fixed-size buffer would overflow here.
TEST(JpegEncoder, NoiseAtBestQuality) {
    const TestImage image(512, 384, Pattern::noise);
    const test::RgbImage decoded = encodeAndDecode(image.view(), 1.0);
    EXPECT_EQ(decoded.width, 512);
    EXPECT_EQ(decoded.height, 384);
}

TEST(JpegEncoder, DefaultQualityGivesTheSameBytesAsAnExplicitPointEightEight) {
    const TestImage image(320, 200, Pattern::stripes);
    const auto byDefault = encodeJPEG(image.view());
    const auto explicitly = encodeJPEG(image.view(), 0.88);
    ASSERT_TRUE(byDefault.ok());
    ASSERT_TRUE(explicitly.ok());
    // Comparing inside EXPECT_TRUE keeps a failure from printing the files' bytes.
    EXPECT_TRUE(*byDefault == *explicitly);
}

TEST(JpegEncoder, HigherQualityMakesALargerFile) {
    // Noise is full of fine detail, which a lower quality discards, so the two sizes differ
    // clearly.
    const TestImage image(320, 200, Pattern::noise);
    const auto low = encodeJPEG(image.view(), 0.2);
    const auto high = encodeJPEG(image.view(), 0.95);
    ASSERT_TRUE(low.ok());
    ASSERT_TRUE(high.ok());
    EXPECT_LT(low->size(), high->size());
}

struct QualityCase {
    double quality;
    int encoderQuality;
};

// Shows the case in failure messages (gtest would otherwise dump its bytes, padding included).
void PrintTo(const QualityCase& c, std::ostream* out) {
    *out << "quality " << c.quality << " -> " << c.encoderQuality;
}

class JpegQuality : public testing::TestWithParam<QualityCase> {};

TEST_P(JpegQuality, MapsOntoTheEncoderScaleAndStillGivesAJpeg) {
    const QualityCase& c = GetParam();
    // Quality times 100 is rounded and held to 1..100: 0.505 gives 50.5 and so 51, while 0.004
    // gives 0.4 and is lifted to 1. Infinities land on the ends, and NaN falls back to the default
    // 88.
    EXPECT_EQ(jpeg::encoderQuality(c.quality), c.encoderQuality);
    const TestImage image(48, 32, Pattern::gradient);
    const test::RgbImage decoded = encodeAndDecode(image.view(), c.quality);
    EXPECT_EQ(decoded.width, 48);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Qualities, JpegQuality,
    testing::Values(
        QualityCase{0.88, 88},
        QualityCase{0.0, 1},
        QualityCase{0.004, 1},
        QualityCase{0.505, 51},
        QualityCase{1.0, 100},
        QualityCase{-0.5, 1},
        QualityCase{1.5, 100},
        QualityCase{std::numeric_limits<double>::infinity(), 100},
        QualityCase{-std::numeric_limits<double>::infinity(), 1},
        QualityCase{std::numeric_limits<double>::quiet_NaN(), 88}));
// clang-format on

} // namespace
} // namespace zentu
