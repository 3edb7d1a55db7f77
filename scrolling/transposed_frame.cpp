#include "scrolling/transposed_frame.h"

#include <algorithm>
#include <cstring>

namespace zentu {
namespace {

// Pixels are copied in square tiles, so both the rows read and the rows written stay in cache.
constexpr int tileSide = 32;

void transposeTile(const ImageView& view, Image& out, int x0, int y0) {
    const int xEnd = std::min(view.width, x0 + tileSide);
    const int yEnd = std::min(view.height, y0 + tileSide);
    for (int x = x0; x < xEnd; ++x) {
        std::uint8_t* target = out.mutableRow(x);
        for (int y = y0; y < yEnd; ++y) {
            std::memcpy(target + static_cast<std::size_t>(y) * bytesPerPixel,
                        view.row(y) + static_cast<std::size_t>(x) * bytesPerPixel, bytesPerPixel);
        }
    }
}

} // namespace

ImageRef transposedFrame(const ImageView& view) {
    std::shared_ptr<Image> out = Image::allocate(view.height, view.width);
    if (!out) {
        return nullptr;
    }
    for (int y0 = 0; y0 < view.height; y0 += tileSide) {
        for (int x0 = 0; x0 < view.width; x0 += tileSide) {
            transposeTile(view, *out, x0, y0);
        }
    }
    return out;
}

Result<int> TransposedRows::finish() {
    const ImageView columns = kept_.view();
    if (columns.pixels == nullptr || columns.height == 0) {
        return Error::own("the sideways page has no columns");
    }
    if (Status started = page_.start(columns.height, columns.width); !started) {
        return started.error();
    }
    // The page goes out in bands of a tile's height, so only one band is ever held turned.
    for (int top = 0; top < columns.width; top += tileSide) {
        const int rows = std::min(tileSide, columns.width - top);
        const std::optional<ImageView> strip = columns.crop(top, 0, rows, columns.height);
        const ImageRef band = strip ? transposedFrame(*strip) : nullptr;
        if (!band) {
            return Error::own("no memory to turn the sideways page back");
        }
        if (Status taken = page_.takeRows(band->view(), 0, rows); !taken) {
            return taken.error();
        }
    }
    return columns.height;
}

} // namespace zentu
