#include "analysis/stretched_pair.h"

#include <algorithm>
#include <cstdlib>

namespace zentu::analysis {
namespace {

// The source index whose pixel centre is nearest to the centre of common index i after the
// stretch from commonSize to sourceSize: (i + 0.5) * sourceSize / commonSize, rounded down.
int sourceIndex(int i, int commonSize, int sourceSize) {
    return static_cast<int>((std::int64_t{2} * i + 1) * sourceSize /
                            (std::int64_t{2} * commonSize));
}

const std::uint8_t* pixelAt(const ImageView& image, int x, int y, int commonWidth,
                            int commonHeight) {
    const int sourceX = sourceIndex(x, commonWidth, image.width);
    const int sourceY = sourceIndex(y, commonHeight, image.height);
    return image.row(sourceY) + static_cast<std::size_t>(sourceX) * bytesPerPixel;
}

} // namespace

std::optional<StretchedPair> StretchedPair::make(const ImageView& imageA, const ImageView& imageB) {
    const int width = std::min(imageA.width, imageB.width);
    const int height = std::min(imageA.height, imageB.height);
    if (width <= 0 || height <= 0 || imageA.pixels == nullptr || imageB.pixels == nullptr) {
        return std::nullopt;
    }
    return StretchedPair(imageA, imageB, width, height);
}

std::int64_t StretchedPair::channelDifference(int x, int y) const {
    const std::uint8_t* a = pixelAt(imageA_, x, y, width_, height_);
    const std::uint8_t* b = pixelAt(imageB_, x, y, width_, height_);
    // Bytes 0..2 are blue, green and red; byte 3 is padding and never compared.
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

} // namespace zentu::analysis
