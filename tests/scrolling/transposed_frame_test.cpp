// Frames turned about their diagonal for a sideways capture, and the page's columns turned back.

#include "scrolling/transposed_frame.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zentu {
namespace {

// Every pixel a different value, so a pixel that lands anywhere but its mirrored place shows.
std::uint32_t pixelValue(int x, int y) {
    return static_cast<std::uint32_t>(x) * 0x10001u + static_cast<std::uint32_t>(y) * 0x100u + 7u;
}

// A width x height picture in rows `padding` pixels longer than the picture, as a stream's
// buffers often are.
struct Picture {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    int stride;

    Picture(int w, int h, int padding)
        : width(w), height(h), pixels(static_cast<std::size_t>((w + padding) * h)),
          stride(w + padding) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[static_cast<std::size_t>(y * stride + x)] = pixelValue(x, y);
            }
        }
    }
    ImageView view() const {
        return ImageView{reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height,
                         static_cast<std::size_t>(stride) * bytesPerPixel};
    }
};

std::uint32_t pixelAt(const ImageView& view, int x, int y) {
    std::uint32_t value = 0;
    std::memcpy(&value, view.row(y) + static_cast<std::size_t>(x) * bytesPerPixel, bytesPerPixel);
    return value;
}

// Sizes below, on and across the copy's 32-pixel tiles, with and without padded rows.
struct SizeCase {
    int width;
    int height;
    int padding;
};
constexpr SizeCase sizes[] = {{1, 1, 0},   {5, 3, 2},   {32, 32, 0},
                              {33, 70, 5}, {70, 33, 0}, {1, 100, 3}};

TEST(TransposedFrame, EveryPixelGoesToItsMirroredPlace) {
    for (const SizeCase& size : sizes) {
        const Picture picture(size.width, size.height, size.padding);
        const ImageRef turned = transposedFrame(picture.view());
        ASSERT_TRUE(turned);
        ASSERT_EQ(turned->width(), size.height);
        ASSERT_EQ(turned->height(), size.width);
        int misplaced = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                misplaced += pixelAt(turned->view(), y, x) != pixelValue(x, y);
            }
        }
        EXPECT_EQ(misplaced, 0) << size.width << "x" << size.height;
    }
}

// The columns a sideways capture stitches come in pieces; turned back at the end they must be
// the page itself, row for row.
TEST(TransposedRows, KeptColumnsComeBackAsThePage) {
    for (const SizeCase& size : sizes) {
        const Picture page(size.width, size.height, size.padding);
        const ImageRef columns = transposedFrame(page.view());
        ASSERT_TRUE(columns);
        analysis::KeptRows out;
        TransposedRows sideways(out);
        ASSERT_TRUE(sideways.start(columns->width(), columns->height() + 10).ok());
        // Pieces of 1, 2, 3... columns, as turns move by different amounts.
        for (int from = 0, piece = 1; from < columns->height(); from += piece++) {
            const int count = std::min(piece, columns->height() - from);
            ASSERT_TRUE(sideways.takeRows(columns->view(), from, count).ok());
        }
        const Result<int> taken = sideways.finish();
        ASSERT_TRUE(taken);
        EXPECT_EQ(*taken, size.width);
        ASSERT_EQ(out.view().width, size.width);
        ASSERT_EQ(out.view().height, size.height);
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                wrong += pixelAt(out.view(), x, y) != pixelValue(x, y);
            }
        }
        EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
    }
}

TEST(TransposedRows, RefusesAPageWithoutColumnsAndMoreThanItsCapacity) {
    analysis::KeptRows out;
    TransposedRows empty(out);
    ASSERT_TRUE(empty.start(8, 4).ok());
    EXPECT_FALSE(empty.finish());

    const Picture columns(8, 5, 0);
    TransposedRows full(out);
    ASSERT_TRUE(full.start(8, 4).ok());
    EXPECT_FALSE(full.takeRows(columns.view(), 0, 5).ok());
}

} // namespace
} // namespace zentu
