// Arbitrary sizes, strides, pixels and settings through the PNG and JPEG encoders: every PNG
// decodes (libspng, checksums checked) to exactly the pixels given, every JPEG decodes
// (TurboJPEG) to the size given.

#include "capture/encode/jpeg_encoder.h"
#include "capture/encode/png_encoder.h"
#include "tests/support/decoded_image.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

constexpr int maxSide = 64;
constexpr zentu::png::FilterChoice filterChoices[] = {
    zentu::png::FilterChoice::alwaysNone,       zentu::png::FilterChoice::alwaysSub,
    zentu::png::FilterChoice::alwaysUp,         zentu::png::FilterChoice::alwaysPaeth,
    zentu::png::FilterChoice::smallestSumCheap, zentu::png::FilterChoice::smallestSumAll,
};

std::string_view bytesOf(const std::vector<std::uint8_t>& file) {
    return {reinterpret_cast<const char*>(file.data()), file.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return 0;
    }
    const int width = 1 + data[0] % maxSide;
    const int height = 1 + data[1] % maxSide;
    // Rows may carry padding after their pixels, as grabs with a wider stride do.
    const std::size_t paddingBytes = data[2] % 3 * 4;
    zentu::png::EncodeSettings settings;
    settings.filterChoice = filterChoices[data[3] % std::size(filterChoices)];
    settings.deflateLevel = data[3] / std::size(filterChoices) % 4;
    const double quality = data[4] / 255.0;
    const std::uint8_t* pixelBytes = data + 5;
    const std::size_t pixelByteCount = size - 5;

    const std::size_t strideBytes = static_cast<std::size_t>(width) * 4 + paddingBytes;
    std::vector<std::uint8_t> pixels(strideBytes * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Runs of equal bytes make flat areas, as screens have.
        pixels[i] = pixelBytes[(i / 8) % pixelByteCount];
    }
    const zentu::ImageView view{pixels.data(), width, height, strideBytes};

    const auto png = zentu::png::encodeWith(view, settings);
    check(png.ok());
    const auto decoded = zentu::test::decodePng(bytesOf(*png));
    check(decoded && decoded->width == width && decoded->height == height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = view.row(y) + x * 4;
            const zentu::test::Rgb expected{pixel[2], pixel[1], pixel[0]};
            check(decoded->at(x, y) == expected && decoded->alphaAt(x, y) == 255);
        }
    }

    const auto jpeg = zentu::encodeJPEG(view, quality);
    check(jpeg.ok());
    const auto decodedJpeg = zentu::test::decodeJpeg(bytesOf(*jpeg));
    check(decodedJpeg && decodedJpeg->width == width && decodedJpeg->height == height);
    return 0;
}
