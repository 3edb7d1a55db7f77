/*
 * Creates BGRX images, frees them, and compares, crops and blackens their pixels. Image::make
 * chooses between heap and mapping, and the PixelRelease stored beside the pointer remembers the
 * choice, so the pixels are released the right way when the image goes or when building it fails.
 * Sizes are checked before byte counts are computed from them. An ImageView owns nothing, so the
 * memory behind it must outlive the view and its crops.
 */
#include "capture/image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace zentu {

namespace {

// Transparent huge pages come in 2 MiB; smaller images stay on the heap.
constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

// A private anonymous mapping of `bytes` bytes, aligned to a huge page so the kernel can back it
// with huge pages, and populated; null when the memory cannot be had.
std::uint8_t* mapPopulated(std::size_t bytes) {
    // One huge page more than asked for, so an aligned run of `bytes` fits wherever the kernel
    // places the mapping.
    const std::size_t reserved = bytes + hugePageBytes;
    void* start =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return nullptr;
    }
    // Trim the reservation to an aligned run of `bytes`.
    auto* base = static_cast<std::uint8_t*>(start);
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    // Distance up to the next 2 MiB boundary. A start 4 KiB below one gives 4 KiB; a start exactly
    // on one gives 2 MiB, which the outer remainder turns into 0.
    const std::size_t head = (hugePageBytes - address % hugePageBytes) % hugePageBytes;
    if (head > 0) {
        munmap(base, head);
    }
    std::uint8_t* aligned = base + head;
    const std::size_t tail = reserved - head - bytes;
    if (tail > 0) {
        munmap(aligned + bytes, tail);
    }
    // Both are hints: without huge pages or MADV_POPULATE_WRITE (Linux 5.14) the memory is faulted
    // in on first write as usual.
    madvise(aligned, bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(aligned, bytes, MADV_POPULATE_WRITE);
#endif
    return aligned;
}

} // namespace

// mappedBytes alone decides, so it must be zero for memory from new[] and the mapping's length for
// memory from mmap.
void PixelRelease::operator()(std::uint8_t* pixels) const {
    if (mappedBytes > 0) {
        munmap(pixels, mappedBytes);
    } else {
        delete[] pixels;
    }
}

std::optional<ImageView> ImageView::crop(int x, int y, int w, int h) const {
    // Clipping moves the edges, not the size: on a view 100 wide, x = -10 and w = 30 give left 0
    // and right 20, so 20 columns remain. A negative w or h ends up as none.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const long right = std::min<long>(static_cast<long>(x) + w, width);
    const long bottom = std::min<long>(static_cast<long>(y) + h, height);
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    // The crop keeps the parent's stride, because its rows still lie that far apart in the shared
    // memory.
    return ImageView{pixels + static_cast<std::size_t>(top) * strideBytes +
                         static_cast<std::size_t>(left) * bytesPerPixel,
                     static_cast<int>(right - left), static_cast<int>(bottom - top), strideBytes};
}

bool ImageView::isWellFormed() const {
    return pixels != nullptr && isAllowedImageSize(width, height) &&
           strideBytes >= static_cast<std::size_t>(width) * bytesPerPixel;
}

Error ImageView::malformedError() const {
    return Error::own("malformed image " + sizeText(width, height) + " (stride " +
                      std::to_string(strideBytes) + (pixels ? ")" : ", no pixels)"));
}

std::shared_ptr<Image> Image::make(int width, int height, bool mapped) {
    // Checked first: within the limits, the byte count below is at most 1 GiB and cannot overflow.
    if (!isAllowedImageSize(width, height)) {
        return nullptr;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    PixelStorage pixels;
    // 1024 x 512 pixels are exactly 2 MiB and get a mapping; 1023 x 512 fall just short and go on
    // the heap.
    if (mapped && bytes >= hugePageBytes) {
        pixels = PixelStorage(mapPopulated(bytes), PixelRelease{bytes});
    } else {
        pixels = PixelStorage(new (std::nothrow) std::uint8_t[bytes]);
    }
    if (!pixels) {
        return nullptr;
    }
    // If the Image object itself cannot be allocated, the result is null and the PixelStorage
    // still frees the pixels.
    return std::shared_ptr<Image>(new (std::nothrow)
                                      Image(width, height, stride, std::move(pixels)));
}

std::shared_ptr<Image> Image::adoptMapping(int width, int height, std::size_t strideBytes,
                                           std::uint8_t* mapping, std::size_t mappedBytes) {
    // Ownership is taken before the checks, so a refusal releases the mapping too; the caller must
    // not unmap it after a null result.
    PixelStorage pixels(mapping, PixelRelease{mappedBytes});
    if (!mapping || width <= 0 || height <= 0 || width > maxImageSide || height > maxImageSide ||
        strideBytes < static_cast<std::size_t>(width) * bytesPerPixel ||
        strideBytes * static_cast<std::size_t>(height) > mappedBytes) {
        return nullptr;
    }
    return std::shared_ptr<Image>(new (std::nothrow)
                                      Image(width, height, strideBytes, std::move(pixels)));
}

std::shared_ptr<Image> Image::allocate(int width, int height) {
    return make(width, height, false);
}

std::shared_ptr<Image> Image::allocateOnce(int width, int height) {
    return make(width, height, true);
}

bool isAllowedImageSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    // The sides are tested before the product, which keeps the multiplication from overflowing on
    // huge values.
    return width > 0 && height > 0 && width <= maxImageSide && height <= maxImageSide &&
           width * height <= maxPixels;
}

Status checkOutputSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
    if (!isAllowedImageSize(width, height, maxPixels)) {
        return Error::own("invalid output size " + sizeText(width, height));
    }
    return Done{};
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

void fillBlack(Image& image, std::int64_t x, std::int64_t y, std::int64_t width,
               std::int64_t height) {
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    // With an image 100 wide, x = 90 and width = 20 give right = 100, so 10 pixels or 40 bytes are
    // cleared per row. The fourth byte of each pixel becomes zero as well.
    const std::int64_t right = std::min<std::int64_t>(x + width, image.width());
    const std::int64_t bottom = std::min<std::int64_t>(y + height, image.height());
    if (right <= left || bottom <= top) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * bytesPerPixel;
    for (std::int64_t row = top; row < bottom; ++row) {
        std::memset(image.mutableRow(static_cast<int>(row)) +
                        static_cast<std::size_t>(left) * bytesPerPixel,
                    0, rowBytes);
    }
}

bool samePixels(const ImageView& a, const ImageView& b) {
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    // Compared row by row over the pixel bytes only, since the strides may differ and padding
    // after a row must not count.
    const std::size_t rowBytes = static_cast<std::size_t>(a.width) * bytesPerPixel;
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace zentu
