#include "capture/encode/png_encoder.h"

#include "capture/encode/png_band_encoder.h"

namespace zentu {

namespace png {

Result<std::vector<std::uint8_t>> encodeWith(const ImageView& image,
                                             const EncodeSettings& settings) {
    // Well formed up to maxHeight rows: a stitched scrolling capture may be taller than the
    // images the program otherwise makes.
    ImageView top = image;
    top.height = std::min<int>(image.height, static_cast<int>(maxImageSide));
    if (!top.isWellFormed() || image.height > settings.maxHeight) {
        return image.malformedError();
    }
    Result<std::unique_ptr<BandEncoder>> encoder =
        BandEncoder::create(image.width, image.height, settings);
    if (!encoder) {
        return encoder.error();
    }
    if (Status added = (*encoder)->addRows(image); !added) {
        return added.error();
    }
    return (*encoder)->finish();
}

} // namespace png

Result<std::vector<std::uint8_t>> encodePNG(const ImageView& image) {
    return png::encodeWith(image, png::EncodeSettings{});
}

} // namespace zentu
