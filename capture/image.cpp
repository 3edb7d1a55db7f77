#include "capture/image.h"

#include <algorithm>
#include <new>

namespace zentu {

std::optional<ImageView> ImageView::crop(int x, int y, int w, int h) const {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const long right = std::min<long>(static_cast<long>(x) + w, width);
    const long bottom = std::min<long>(static_cast<long>(y) + h, height);
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return ImageView{pixels + static_cast<std::size_t>(top) * strideBytes +
                         static_cast<std::size_t>(left) * 4,
                     static_cast<int>(right - left), static_cast<int>(bottom - top), strideBytes};
}

std::shared_ptr<Image> Image::allocate(int width, int height) {
    if (width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide ||
        std::int64_t{width} * height > maxImagePixels) {
        return nullptr;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::unique_ptr<std::uint8_t[]> pixels(
        new (std::nothrow) std::uint8_t[stride * static_cast<std::size_t>(height)]);
    if (!pixels) {
        return nullptr;
    }
    return std::shared_ptr<Image>(new (std::nothrow)
                                      Image(width, height, stride, std::move(pixels)));
}

std::shared_ptr<const Image> Image::adopt(const ImageView& view,
                                          std::shared_ptr<const void> owner) {
    if (!view.pixels || view.width <= 0 || view.height <= 0) {
        return nullptr;
    }
    return std::shared_ptr<const Image>(new (std::nothrow) Image(view, std::move(owner)));
}

} // namespace zentu
