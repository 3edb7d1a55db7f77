/*
 * Hands malformed views to both the PNG and the JPEG encoder and expects an error instead of a
 * file. The parameter table supplies the views, and the test body rebuilds the expected message
 * from the same numbers. Both encoders have to give that message word for word, so a change to its
 * wording must be made here too.
 */
#include "capture/encode/jpeg_encoder.h"
#include "capture/encode/png_encoder.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu {
namespace {

struct InvalidViewCase {
    const char* name;
    bool hasPixels;
    int width;
    int height;
    std::size_t strideBytes;
};

// Names the case in failure messages (gtest would otherwise dump its bytes, padding included).
void PrintTo(const InvalidViewCase& c, std::ostream* out) {
    *out << c.name;
}

class InvalidView : public testing::TestWithParam<InvalidViewCase> {};

TEST_P(InvalidView, GivesNoFileButTheReason) {
    const InvalidViewCase& c = GetParam();
    static const std::vector<std::uint8_t> pixels(64 * 64 * 4, 0x7F);
    const ImageView view{c.hasPixels ? pixels.data() : nullptr, c.width, c.height, c.strideBytes};
    const auto png = encodePNG(view);
    const auto jpeg = encodeJPEG(view);
    // These stop the test on failure, because error() below is meaningful only for a failed
    // result.
    ASSERT_FALSE(png.ok());
    ASSERT_FALSE(jpeg.ok());
    // The reason names the view, so a failed capture says why it failed.
    const std::string reason = "malformed image " + std::to_string(c.width) + "x" +
                               std::to_string(c.height) + " (stride " +
                               std::to_string(c.strideBytes) + (c.hasPixels ? ")" : ", no pixels)");
    EXPECT_EQ(png.error().localizedDescription(), reason);
    EXPECT_EQ(jpeg.error().localizedDescription(), reason);
}

// Apart from the property it breaks, a case stays plausible: 8 pixels need 8 * 4 = 32 bytes, so a
// stride of 31 is one byte short, while the over-wide view gets a stride that fits its width,
// leaving the width as the only fault.
INSTANTIATE_TEST_SUITE_P(
    Views, InvalidView,
    testing::Values(InvalidViewCase{"NoPixels", false, 8, 8, 32},
                    InvalidViewCase{"ZeroWidth", true, 0, 8, 32},
                    InvalidViewCase{"ZeroHeight", true, 8, 0, 32},
                    InvalidViewCase{"NegativeWidth", true, -8, 8, 32},
                    InvalidViewCase{"NegativeHeight", true, 8, -8, 32},
                    InvalidViewCase{"StrideShorterThanARow", true, 8, 8, 31},
                    InvalidViewCase{"WiderThanAnyImage", true, int(maxImageSide) + 1, 1,
                                    (std::size_t(maxImageSide) + 1) * 4}),
    [](const testing::TestParamInfo<InvalidViewCase>& info) { return info.param.name; });

} // namespace
} // namespace zentu
