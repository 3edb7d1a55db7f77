#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace zentu {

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
};

// An immutable frame held by shared reference: a reader keeps its frame alive after a newer one
// replaces it in the frame store.
class Image {
  public:
    // Allocates an uninitialised width x height BGRX image; none when the size is not positive or
    // the memory cannot be had.
    static std::shared_ptr<Image> allocate(int width, int height);

    // An image over pixels that `owner` keeps alive (a grab's shared memory), without a copy.
    static std::shared_ptr<const Image> adopt(const ImageView& view,
                                              std::shared_ptr<const void> owner);

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t strideBytes() const { return strideBytes_; }
    const std::uint8_t* pixels() const { return data_; }
    std::uint8_t* mutablePixels() { return storage_.get(); }
    std::uint8_t* mutableRow(int y) {
        return storage_.get() + static_cast<std::size_t>(y) * strideBytes_;
    }
    ImageView view() const { return ImageView{data_, width_, height_, strideBytes_}; }

  private:
    Image(int width, int height, std::size_t strideBytes, std::unique_ptr<std::uint8_t[]> storage)
        : width_(width), height_(height), strideBytes_(strideBytes), storage_(std::move(storage)),
          data_(storage_.get()) {}
    Image(const ImageView& view, std::shared_ptr<const void> owner)
        : width_(view.width), height_(view.height), strideBytes_(view.strideBytes),
          owner_(std::move(owner)), data_(view.pixels) {}

    int width_;
    int height_;
    std::size_t strideBytes_;
    // Either the image's own pixels, or a holder of someone else's (adopted images are const).
    std::unique_ptr<std::uint8_t[]> storage_;
    std::shared_ptr<const void> owner_;
    const std::uint8_t* data_;
};

using ImageRef = std::shared_ptr<const Image>;

// Largest width or height of an image this program makes, and the largest pixel count: a frame
// of 16384 x 16384 pixels is 1 GiB of BGRX, beyond any screen and far below what would exhaust the
// machine. Sizes beyond these are refused with a clear message instead of attempted.
inline constexpr std::int64_t maxImageSide = 16384;
inline constexpr std::int64_t maxImagePixels = std::int64_t{16384} * 16384;

} // namespace zentu
