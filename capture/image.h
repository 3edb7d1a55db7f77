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

    const std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * strideBytes; }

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

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t strideBytes() const { return strideBytes_; }
    const std::uint8_t* pixels() const { return pixels_.get(); }
    std::uint8_t* mutablePixels() { return pixels_.get(); }
    std::uint8_t* mutableRow(int y) { return pixels_.get() + static_cast<std::size_t>(y) * strideBytes_; }
    ImageView view() const { return ImageView{pixels_.get(), width_, height_, strideBytes_}; }

  private:
    Image(int width, int height, std::size_t strideBytes, std::unique_ptr<std::uint8_t[]> pixels)
        : width_(width), height_(height), strideBytes_(strideBytes), pixels_(std::move(pixels)) {}

    int width_;
    int height_;
    std::size_t strideBytes_;
    std::unique_ptr<std::uint8_t[]> pixels_;
};

using ImageRef = std::shared_ptr<const Image>;

// Largest width or height of an image this program makes, and the largest pixel count: a frame
// of 16384 x 16384 pixels is 1 GiB of BGRX, beyond any screen and far below what would exhaust the
// machine. Sizes beyond these are refused with a clear message instead of attempted.
inline constexpr std::int64_t maxImageSide = 16384;
inline constexpr std::int64_t maxImagePixels = std::int64_t{16384} * 16384;

} // namespace zentu
