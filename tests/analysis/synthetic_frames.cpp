/*
 * Generates and transforms the images that the analysis tests use as input. Pages are drawn from a
 * seeded generator onto a white frame, and views, enlargements and halvings are new images
 * computed from an existing one, so nothing shares pixels with its source. Pixels take 4 bytes,
 * and rows are addressed through the stride.
 */
#include "tests/analysis/synthetic_frames.h"

#include <algorithm>
#include <cstring>

namespace zentu::testing {
namespace {

// A small deterministic generator, so every run draws the same pages.
class Lcg {
  public:
    explicit Lcg(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    int below(int bound) {
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped
        // before the modulo. The bound must be above zero.
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(bound));
    }

  private:
    std::uint32_t state_;
};

} // namespace

std::shared_ptr<Image> solidFrame(int width, int height, std::uint8_t grey) {
    auto image = Image::allocate(width, height);
    // Fills whole strides, so the fourth byte of each pixel and any row padding get the grey value
    // too. setGrey later leaves that fourth byte alone.
    std::memset(image->mutablePixels(), grey,
                image->strideBytes() * static_cast<std::size_t>(height));
    return image;
}

void setGrey(Image& image, int x, int y, std::uint8_t grey) {
    std::uint8_t* pixel = image.mutableRow(y) + static_cast<std::size_t>(x) * 4;
    pixel[0] = pixel[1] = pixel[2] = grey;
}

void fillRow(Image& image, int y, std::uint8_t grey) {
    for (int x = 0; x < image.width(); ++x) {
        setGrey(image, x, y, grey);
    }
}

std::shared_ptr<Image> textPage(int width, int height, std::uint32_t seed) {
    auto page = solidFrame(width, height, 255);
    // All choices below draw from this one sequence. Adding, removing or reordering a draw changes
    // the rest of the page for every seed, and with it the input of the tests.
    Lcg random(seed);
    int lineTop = 4 + random.below(8);
    // The lowest glyph ends 14 rows below lineTop, so a line that passes this check fits
    // completely.
    while (lineTop + 16 < height) {
        const int indent = 4 + random.below(3) * 16;
        // For a width of 360 this lies between 233 and 352, which gives ragged line ends. The
        // width must be at least 3, or the bound becomes zero.
        const int lineEnd = width - 8 - random.below(width / 3);
        for (int x = indent; x < lineEnd;) {
            const int glyphWidth = 3 + random.below(6);
            const int glyphTop = lineTop + (random.below(3) == 0 ? 0 : 3);
            // One glyph in three starts 3 rows higher and one in five ends 3 rows lower, so
            // heights are 8, 11 or 14 rows.
            const int glyphBottom = lineTop + 11 + (random.below(5) == 0 ? 3 : 0);
            const auto ink = static_cast<std::uint8_t>(20 + random.below(60));
            for (int y = glyphTop; y < std::min(glyphBottom, height); ++y) {
                for (int gx = x; gx < std::min(x + glyphWidth, lineEnd); ++gx) {
                    // Lighter first and last rows stand for anti-aliased glyph edges.
                    const bool edge = y == glyphTop || y + 1 == glyphBottom;
                    // Ink is 20 to 79, which puts the edge rows at 170 to 199, between the ink and
                    // the white page.
                    setGrey(*page, gx, y, edge ? static_cast<std::uint8_t>(160 + ink / 2) : ink);
                }
            }
            x += glyphWidth + 1 + (random.below(5) == 0 ? 5 : 1);
        }
        lineTop += 19 + (random.below(6) == 0 ? 12 + random.below(20) : 0);
    }
    return page;
}

// The caller must keep top + height within the page, as the rows are copied unchecked.
std::shared_ptr<Image> viewOf(const Image& page, int top, int height) {
    auto frame = Image::allocate(page.width(), height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame->mutableRow(y),
                    page.pixels() + static_cast<std::size_t>(top + y) * page.strideBytes(),
                    static_cast<std::size_t>(page.width()) * 4);
    }
    return frame;
}

std::shared_ptr<Image> enlarged(const Image& image, int factor) {
    auto large = Image::allocate(image.width() * factor, image.height() * factor);
    for (int y = 0; y < large->height(); ++y) {
        const std::uint8_t* source =
            image.pixels() + static_cast<std::size_t>(y / factor) * image.strideBytes();
        std::uint8_t* target = large->mutableRow(y);
        for (int x = 0; x < large->width(); ++x) {
            std::memcpy(target + 4 * x, source + 4 * (x / factor), 4);
        }
    }
    return large;
}

// An odd last row or column is dropped by the integer division, so the 2 x 2 block never reaches
// outside the source.
std::shared_ptr<Image> halved(const Image& image) {
    auto half = Image::allocate(image.width() / 2, image.height() / 2);
    for (int y = 0; y < half->height(); ++y) {
        const std::uint8_t* upper =
            image.pixels() + static_cast<std::size_t>(2 * y) * image.strideBytes();
        const std::uint8_t* lower = upper + image.strideBytes();
        std::uint8_t* target = half->mutableRow(y);
        for (int i = 0; i < half->width() * 4; ++i) {
            // Maps a target byte to the same channel of the left source pixel. Byte 5 is channel 1
            // of pixel 1, so x = 1 * 8 + 1 = 9, and x + 4 = 13 is that channel in the pixel to its
            // right.
            const int x = i / 4 * 8 + i % 4;
            target[i] = static_cast<std::uint8_t>(
                (upper[x] + upper[x + 4] + lower[x] + lower[x + 4] + 2) / 4);
        }
    }
    return half;
}

} // namespace zentu::testing
