/*
 * Builds reproducible BGRX images for the encoder tests. The constructor fills the whole buffer
 * with random bytes, then paints the pattern over the colour bytes, leaving fourth bytes and row
 * padding random.
 */
#include "tests/encode/test_images.h"

#include <random>

namespace zentu::test {

namespace {

void setColour(std::uint8_t* pixel, int blue, int green, int red) {
    pixel[0] = static_cast<std::uint8_t>(blue);
    pixel[1] = static_cast<std::uint8_t>(green);
    pixel[2] = static_cast<std::uint8_t>(red);
}

} // namespace

TestImage::TestImage(int width, int height, Pattern pattern, int paddingBytes)
    : width_(width), height_(height),
      strideBytes_(static_cast<std::size_t>(width) * 4 + static_cast<std::size_t>(paddingBytes)),
      bytes_(strideBytes_ * static_cast<std::size_t>(height)) {
    // The fixed seed gives the same bytes on every run, so failures repeat.
    std::mt19937 random(12345);
    for (auto& byte : bytes_) {
        byte = static_cast<std::uint8_t>(random());
    }
    if (pattern == Pattern::noise) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = bytes_.data() + static_cast<std::size_t>(y) * strideBytes_;
        for (int x = 0; x < width; ++x, pixel += 4) {
            switch (pattern) {
            case Pattern::flat:
                setColour(pixel, 0x30, 0x80, 0xC0);
                break;
            case Pattern::gradient:
                // Values wrap at 256: x = 200, y = 100 gives red 300, stored as 44.
                setColour(pixel, x, y, x + y);
                break;
            case Pattern::stripes: {
                // Ink where exactly one condition holds: (3, 1) is ink, (0, 0) is not.
                const bool ink = (x % 3 == 0) != (y % 5 == 0);
                setColour(pixel, ink ? 0x20 : 0xF0, ink ? 0x20 : 0xE8, ink ? 0x28 : 0xE0);
                break;
            }
            case Pattern::noise:
                break;
            }
        }
    }
}

// The view borrows the buffer, so it must not outlive this object.
ImageView TestImage::view() const {
    return ImageView{bytes_.data(), width_, height_, strideBytes_};
}

} // namespace zentu::test
