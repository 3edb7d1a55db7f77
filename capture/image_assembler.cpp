/*
 * Stacks batches of rows from top to bottom into one image, with filled_ as the next free row;
 * begin must succeed before addRows accepts any.
 */
#include "capture/image_assembler.h"

#include <cstring>

namespace zentu {

Status ImageAssembler::begin(int width, int height) {
    image_ = Image::allocateOnce(width, height);
    filled_ = 0;
    if (!image_) {
        return Error::own("cannot allocate a " + sizeText(width, height) + " image");
    }
    return Done{};
}

Status ImageAssembler::addRows(const ImageView& rows) {
    if (!image_ || rows.width != image_->width() || rows.height > image_->height() - filled_) {
        return Error::own("rows outside the image being assembled");
    }
    // Row by row, pixels only, because the strides of source and image may differ.
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * bytesPerPixel;
    for (int y = 0; y < rows.height; ++y) {
        std::memcpy(image_->mutableRow(filled_ + y), rows.row(y), rowBytes);
    }
    filled_ += rows.height;
    return Done{};
}

} // namespace zentu
