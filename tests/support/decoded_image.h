#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::test {

// One pixel's colour.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
    // The colour written 0xRRGGBB.
    static Rgb fromHex(std::uint32_t rgb) {
        return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb)};
    }
};
// Lets GoogleTest print a colour as #RRGGBB.
void PrintTo(const Rgb& colour, std::ostream* out);
// Whether no channel differs by more than the tolerance (lossy codecs, scaling).
bool near(Rgb a, Rgb b, int tolerance);

// A decoded image as RGBA rows, four bytes a pixel, whatever the file held.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // From the PNG header: colour type and bit depth as stored (PNG only).
    int pngColorType = -1;
    int pngBitDepth = -1;

    Rgb at(int x, int y) const;
    std::uint8_t alphaAt(int x, int y) const;
};

// Empty when two images are equal pixel for pixel; else how many pixels differ and where the first
// one is, with both colours, or that the sizes differ.
std::string pixelDifferences(const DecodedImage& actual, const DecodedImage& expected);

// Decodes a PNG file held in memory with libspng (checksums checked); none with the reason in
// *error when it is not a valid PNG.
std::optional<DecodedImage> decodePng(std::string_view bytes, std::string* error = nullptr);
// Decodes a JPEG file held in memory with TurboJPEG; none with the reason in *error.
std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::string* error = nullptr);

// The text of the PNG's first tEXt chunk with that keyword, as libspng reads it (after decoding
// the whole image, so chunks after the image data count); none when there is none or the file
// does not decode.
std::optional<std::string> pngText(std::string_view bytes, std::string_view keyword);

// Whether the bytes begin with the PNG signature.
bool hasPngSignature(std::string_view bytes);

} // namespace zentu::test
