#include "capture/common/region_image.h"

#include "capture/common/scaling.h"

#include <cstring>

namespace zentu {

namespace {

// `region` in its own pixels: black, with the pixels of `shown` copied where they fall.
std::shared_ptr<Image> placedOnBlack(const ImageView& shown, const Rect& shownArea,
                                     const Rect& region) {
    std::shared_ptr<Image> canvas =
        Image::allocate(static_cast<int>(region.width), static_cast<int>(region.height));
    if (!canvas) {
        return nullptr;
    }
    fillBlack(*canvas, 0, 0, region.width, region.height);
    const std::optional<Rect> overlap = intersect(shownArea, region);
    if (!overlap) {
        return canvas;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(overlap->width) * bytesPerPixel;
    for (std::int64_t y = overlap->y; y < overlap->bottom(); ++y) {
        const std::uint8_t* from =
            shown.row(static_cast<int>(y - shownArea.y)) +
            static_cast<std::size_t>(overlap->x - shownArea.x) * bytesPerPixel;
        std::uint8_t* to = canvas->mutableRow(static_cast<int>(y - region.y)) +
                           static_cast<std::size_t>(overlap->x - region.x) * bytesPerPixel;
        std::memcpy(to, from, rowBytes);
    }
    return canvas;
}

} // namespace

Result<ImageRef> regionFrom(const ImageView& shown, const Rect& shownArea, const Rect& region,
                            std::int64_t width, std::int64_t height) {
    if (Status size = checkOutputSize(width, height); !size) {
        return size.error();
    }
    if (Status size = checkOutputSize(region.width, region.height); !size) {
        return size.error();
    }
    std::shared_ptr<Image> placed = placedOnBlack(shown, shownArea, region);
    if (!placed) {
        return Error::own("out of memory for a " + sizeText(region.width, region.height) +
                          " region");
    }
    if (region.width == width && region.height == height) {
        return ImageRef(std::move(placed));
    }
    Result<std::shared_ptr<Image>> scaled =
        scaleToSize(placed->view(), static_cast<int>(width), static_cast<int>(height));
    if (!scaled) {
        return scaled.error();
    }
    return ImageRef(std::move(scaled.value()));
}

} // namespace zentu
