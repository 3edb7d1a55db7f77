/*
 * Makes two frames as a screen would show them before and after a page scrolls by a known shift.
 * cutPair calls cutFrame once for each view; that copies the page rows, then draws the header, the
 * scrollbar and the noise over them in this order. Both frames come from the same page and recipe,
 * so they differ only through the view position and the flag for the later frame.
 */
#include "bench/analysis/scroll_pairs.h"

#include <algorithm>
#include <cstring>

namespace zentu::bench {
namespace {

// Nothing is clipped, so the rectangle must lie inside the image. The fourth byte of each pixel is
// left as it is.
void fill(Image& image, int x, int y, int w, int h, std::uint8_t r, std::uint8_t g,
          std::uint8_t b) {
    for (int row = y; row < y + h; ++row) {
        std::uint8_t* pixel = image.mutableRow(row) + static_cast<std::size_t>(x) * 4;
        for (int column = 0; column < w; ++column, pixel += 4) {
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
        }
    }
}

// A dark toolbar with light word-like marks, the same in both frames.
void drawHeader(Image& image, int rows) {
    fill(image, 0, 0, image.width(), rows, 60, 60, 64);
    for (int x = 8, word = 0; x + 40 < image.width(); x += 56, ++word) {
        fill(image, x, rows / 3, 30 + (word * 7) % 20, std::max(2, rows / 4), 220, 220, 225);
    }
    fill(image, 0, rows - 1, image.width(), 1, 120, 120, 128);
}

void drawScrollbar(Image& image, const PairRecipe& recipe, int pageHeight, int viewTop,
                   bool later) {
    const int x = image.width() - recipe.scrollbarColumns;
    const int trackTop = recipe.headerRows;
    const int trackRows = image.height() - trackTop;
    // The thumb takes the visible share of the track, at least 20 rows. An 800-row frame without
    // header on a 1080-row page gets 800 * 800 / 1080 = 592 rows; at view top 120 it starts at 208
    // * 120 / 280 = 89, and at 280 it ends at the bottom.
    const int thumbRows = std::max(20, trackRows * image.height() / pageHeight);
    const int scrollRange = std::max(1, pageHeight - image.height());
    const int thumbTop = trackTop + (trackRows - thumbRows) * viewTop / scrollRange;
    if (recipe.scrollbar == ScrollbarKind::classic) {
        fill(image, x, trackTop, recipe.scrollbarColumns, trackRows, 241, 241, 241);
        fill(image, x + 2, thumbTop, recipe.scrollbarColumns - 4, thumbRows, 168, 168, 168);
    } else if (recipe.scrollbar == ScrollbarKind::overlay && later) {
        // An overlay bar is drawn only in the later frame, so the earlier one still shows page
        // content in these columns.
        fill(image, x, trackTop, recipe.scrollbarColumns, trackRows, 250, 250, 250);
        fill(image, x + 3, thumbTop, recipe.scrollbarColumns - 5, thumbRows, 90, 90, 90);
    }
}

// Disturbs every channel by a pseudo-random amount in [-amount, amount], differently per frame,
// as a lossy or dithered stream would.
void addNoise(Image& image, int amount, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* pixel = image.mutableRow(y);
        for (int i = 0; i < image.width() * 4; ++i) {
            state = state * 1664525u + 1013904223u;
            const int offset = static_cast<int>((state >> 16) % (2 * amount + 1)) - amount;
            pixel[i] = static_cast<std::uint8_t>(std::clamp(pixel[i] + offset, 0, 255));
        }
    }
}

std::shared_ptr<Image> cutFrame(const Image& page, const PairRecipe& recipe, int viewTop,
                                bool later) {
    auto frame = Image::allocate(recipe.regionWidth, recipe.regionHeight);
    for (int y = 0; y < recipe.regionHeight; ++y) {
        std::memcpy(frame->mutableRow(y),
                    page.pixels() + static_cast<std::size_t>(viewTop + y) * page.strideBytes(),
                    static_cast<std::size_t>(recipe.regionWidth) * 4);
    }
    if (recipe.headerRows > 0) {
        drawHeader(*frame, recipe.headerRows);
    }
    if (recipe.scrollbar != ScrollbarKind::none) {
        drawScrollbar(*frame, recipe, page.height(), viewTop, later);
    }
    if (recipe.noise > 0) {
        // The seed differs between the two frames even at shift 0, where both view tops are equal.
        addNoise(*frame, recipe.noise, static_cast<std::uint32_t>(viewTop * 2 + (later ? 1 : 0)));
    }
    return frame;
}

} // namespace

// Both views must lie on the page, since cutFrame copies rows without checking: earlierTop and
// earlierTop + shift may not be negative or exceed the page height less the region height.
FramePair cutPair(const Image& page, const PairRecipe& recipe) {
    return FramePair{cutFrame(page, recipe, recipe.earlierTop, false),
                     cutFrame(page, recipe, recipe.earlierTop + recipe.shift, true)};
}

} // namespace zentu::bench
