#pragma once

#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zentu {

// Every image of this program is BGRX: four bytes a pixel.
inline constexpr std::size_t bytesPerPixel = 4;

// A read-only window onto BGRX pixels (bytes B, G, R, X per pixel: the X server's 24-bit TrueColor
// layout on little-endian machines). A crop is another view on the same memory.
struct ImageView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::size_t strideBytes = 0;

    const std::uint8_t* row(int y) const {
        return pixels + static_cast<std::size_t>(y) * strideBytes;
    }

    // The part of the view inside (x, y, w, h), clipped to the view; none when nothing is left.
    std::optional<ImageView> crop(int x, int y, int w, int h) const;

    // True when the view has pixels, a size within the image limits and rows long enough for
    // its width.
    bool isWellFormed() const;

    // Why an encoder refuses a view that is not well formed: "malformed image WxH (stride S)".
    Error malformedError() const;
};

// Frees an image's pixels the way they were obtained: from the heap, or as a mapping of their own.
struct PixelRelease {
    // Non-zero when the pixels are a mapping of this many bytes.
    std::size_t mappedBytes = 0;
    void operator()(std::uint8_t* pixels) const;
};
using PixelStorage = std::unique_ptr<std::uint8_t[], PixelRelease>;

// An immutable frame held by shared reference: a reader keeps its frame alive after a newer one
// replaces it in the frame store.
class Image {
  public:
    // Allocates an uninitialised width x height BGRX image; none when the size is not positive or
    // the memory cannot be had. Frames made again and again (a live stream's) come from the heap,
    // whose freed memory the next frame reuses.
    static std::shared_ptr<Image> allocate(int width, int height);

    // The same for a frame a process makes once (a screenshot): a large image gets a mapping of
    // its own, backed by huge pages where the kernel allows and populated up front. Fresh memory
    // faulted in 4 KiB pages one by one costs far more than writing the pixels, most of all on
    // virtual machines.
    static std::shared_ptr<Image> allocateOnce(int width, int height);

    // Takes over `mappedBytes` bytes mapped with mmap, holding width x height BGRX pixels with
    // rows `strideBytes` apart; the image unmaps them when it goes. Null when the size is not
    // positive or the rows do not fit (the mapping is then unmapped at once).
    static std::shared_ptr<Image> adoptMapping(int width, int height, std::size_t strideBytes,
                                               std::uint8_t* mapping, std::size_t mappedBytes);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t strideBytes() const { return strideBytes_; }
    const std::uint8_t* pixels() const { return storage_.get(); }
    std::uint8_t* mutablePixels() { return storage_.get(); }
    std::uint8_t* mutableRow(int y) {
        return storage_.get() + static_cast<std::size_t>(y) * strideBytes_;
    }
    ImageView view() const { return ImageView{storage_.get(), width_, height_, strideBytes_}; }

  private:
    Image(int width, int height, std::size_t strideBytes, PixelStorage storage)
        : width_(width), height_(height), strideBytes_(strideBytes), storage_(std::move(storage)) {}

    static std::shared_ptr<Image> make(int width, int height, bool mapped);

    int width_;
    int height_;
    std::size_t strideBytes_;
    PixelStorage storage_;
};

using ImageRef = std::shared_ptr<const Image>;

// Largest width or height of an image this program makes, and the largest pixel count: a frame
// of 16384 x 16384 pixels is 1 GiB of BGRX, beyond any screen and far below what would exhaust the
// machine. Sizes beyond these are refused with a clear message instead of attempted.
inline constexpr std::int64_t maxImageSide = 16384;
inline constexpr std::int64_t maxImagePixels = std::int64_t{16384} * 16384;

// True for a width and height within the limits above, and at most maxPixels pixels.
bool isAllowedImageSize(std::int64_t width, std::int64_t height,
                        std::int64_t maxPixels = maxImagePixels);

// Done for an output size this program can make (at most maxPixels pixels), else
// "invalid output size WxH".
Status checkOutputSize(std::int64_t width, std::int64_t height,
                       std::int64_t maxPixels = maxImagePixels);

// "WxH", as messages name a size.
std::string sizeText(std::int64_t width, std::int64_t height);

// True when both views have the same size and the same pixels (the fourth byte included).
bool samePixels(const ImageView& a, const ImageView& b);

// Paints the part of (x, y, width, height) inside the image black.
void fillBlack(Image& image, std::int64_t x, std::int64_t y, std::int64_t width,
               std::int64_t height);

} // namespace zentu
