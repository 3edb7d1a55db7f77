#include "capture/encode/png_encoder.h"

#include "capture/encode/png_chunks.h"
#include "capture/encode/uninitialized_bytes.h"
#include "capture/encode/zlib_deflater.h"

#include <algorithm>
#include <memory>
#include <new>

namespace zentu {

namespace png {

namespace {

constexpr std::size_t rgbBytesPerPixel = 3;
// Rows are filtered into a band of about this size before each hand-over to the compressor:
// big enough that the per-call overhead vanishes, small enough to stay in the cache.
constexpr std::size_t bandBytes = std::size_t{256} * 1024;

// Well formed, and at most maxHeight rows: a stitched scrolling capture may be taller than the
// images the program otherwise makes, under a limit of its own.
bool isEncodable(const ImageView& image, std::int64_t maxHeight) {
    if (image.height > maxImageSide && image.height <= maxHeight) {
        ImageView top = image;
        top.height = static_cast<int>(maxImageSide);
        return top.isWellFormed();
    }
    return image.isWellFormed();
}

} // namespace

Result<std::vector<std::uint8_t>> encodeWith(const ImageView& image,
                                             const EncodeSettings& settings) {
    if (!isEncodable(image, settings.maxHeight)) {
        return image.malformedError();
    }
    try {
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * rgbBytesPerPixel;
        const std::size_t filteredRowBytes = 1 + rowBytes;
        const std::size_t rowsPerBand = std::clamp<std::size_t>(
            bandBytes / filteredRowBytes, 1, static_cast<std::size_t>(image.height));
        auto band = uninitializedBytes(rowsPerBand * filteredRowBytes);
        auto scratch = uninitializedBytes(filterScratchBytes(image.width));

        std::vector<std::uint8_t> file;
        appendSignatureAndHeader(file, image.width, image.height);
        const std::size_t imageData = beginChunk(file, "IDAT");
        ZlibDeflater deflater(settings.deflateLevel);
        std::size_t rowsInBand = 0;
        for (int y = 0; y < image.height; ++y) {
            filterRow(settings.filterChoice, image.row(y), y > 0 ? image.row(y - 1) : nullptr,
                      image.width, band.get() + rowsInBand * filteredRowBytes, scratch.get());
            ++rowsInBand;
            const bool lastRow = y + 1 == image.height;
            if (rowsInBand == rowsPerBand || lastRow) {
                if (!deflater.write(band.get(), rowsInBand * filteredRowBytes, lastRow, file)) {
                    return Error::own("the deflate compressor failed");
                }
                rowsInBand = 0;
            }
        }
        if (!endChunk(file, imageData)) {
            return Error::own("the compressed image is too large for a PNG chunk");
        }
        appendEnd(file);
        return file;
    } catch (const std::bad_alloc&) {
        return Error::own("out of memory");
    }
}

} // namespace png

Result<std::vector<std::uint8_t>> encodePNG(const ImageView& image) {
    return png::encodeWith(image, png::EncodeSettings{});
}

} // namespace zentu
