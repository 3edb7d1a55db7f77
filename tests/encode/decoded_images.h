#pragma once

#include "capture/image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentu::test {

// Pixels as R, G, B byte triples, rows packed: what a decoder hands back.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A PNG file's header fields that the encoder promises.
struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

// The header of a PNG file, by libspng; none when it does not parse.
std::optional<PngHeader> readPngHeader(const std::vector<std::uint8_t>& file);

// A PNG file decoded by libspng with its checksums verified; none when it does not decode.
std::optional<RgbImage> decodePng(const std::vector<std::uint8_t>& file);

// Every tEXt chunk of a PNG file as keyword and text, read after the image (chunks after the
// image data count); empty when the file does not decode.
std::vector<std::pair<std::string, std::string>> pngTexts(const std::vector<std::uint8_t>& file);

// A JPEG file decoded by TurboJPEG; none when it does not decode.
std::optional<RgbImage> decodeJpeg(const std::vector<std::uint8_t>& file);

// The R, G, B bytes a view holds, as an encoder should see them.
RgbImage toRgb(const ImageView& view);

// A BGRX image of the decoded file's pixels, with its fourth bytes set to junk; none when the
// file cannot be read or decoded.
std::shared_ptr<Image> loadPngAsBgrx(const std::string& path);

} // namespace zentu::test
