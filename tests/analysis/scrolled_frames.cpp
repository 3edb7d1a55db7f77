/*
 * Draws the synthetic window frames that scrolling is tested with, and the image a correct stitch
 * of them should give. scrolledFrame and expectedStitch both start from a white image, copy page
 * rows in and draw the header and footer through the same helpers, so both show them alike. The
 * scrollbar goes on the frames alone, and the expected image is narrower by its columns. Page,
 * layout and offset decide the result, so the same arguments give the same picture.
 */
#include "tests/analysis/scrolled_frames.h"

#include "tests/analysis/synthetic_frames.h"

#include <algorithm>
#include <cstring>

namespace zentu::testing {
namespace {

// Clips to the image: a rectangle may reach past any edge, and one with no width or height draws
// nothing.
void fillRect(Image& image, int x, int y, int width, int height, std::uint8_t grey) {
    for (int row = std::max(y, 0); row < std::min(y + height, image.height()); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, image.width()); ++column) {
            setGrey(image, column, row, grey);
        }
    }
}

// Checks no bounds, so the caller must keep both row ranges inside their images. The width is in
// pixels of four bytes.
void copyRows(const Image& from, int fromTop, Image& to, int toTop, int rows, int width) {
    for (int y = 0; y < rows; ++y) {
        std::memcpy(to.mutableRow(toTop + y),
                    from.pixels() + static_cast<std::size_t>(fromTop + y) * from.strideBytes(),
                    static_cast<std::size_t>(width) * 4);
    }
}

void drawHeader(Image& image, const WindowLayout& layout) {
    fillRect(image, 0, 0, image.width(), layout.headerRows, 60);
    // The marks end by the layout's width, not the image's, so the narrower expected image gets
    // the same header as the frames.
    for (int x = 8; x + 5 < layout.width / 2; x += 9) {
        fillRect(image, x, layout.headerRows / 3, 5, layout.headerRows / 3, 220);
    }
}

// A prompt line: a few marks whose count and widths follow the offset.
void drawFooter(Image& image, const WindowLayout& layout, int top, int offset) {
    fillRect(image, 0, top, image.width(), layout.footerRows, 235);
    int x = 6;
    // Takes the offset's base 3 digits, lowest first, as marks 3, 6 or 9 columns wide: 50 gives 9,
    // 6, 9, 6, 3. The break comes after drawing, so offset 0 still leaves one mark.
    for (int digits = offset; x < layout.width / 2; digits /= 3) {
        const int markWidth = 3 + digits % 3 * 3;
        fillRect(image, x, top + 2, markWidth, std::max(1, layout.footerRows - 4), 30);
        x += markWidth + 4;
        if (digits == 0) {
            break;
        }
    }
}

void drawOverlayScrollbar(Image& image, const WindowLayout& layout, int pageHeight, int offset) {
    const int left = layout.width - layout.scrollbarColumns;
    const int top = layout.headerRows;
    const int height = layout.contentHeight();
    fillRect(image, left, top, layout.scrollbarColumns, height, 206);
    const int thumb = std::max(8, height * height / pageHeight);
    // At least 1, so a page no taller than the window does not divide by zero.
    const int maxOffset = std::max(1, pageHeight - height);
    const int thumbTop = top + (height - thumb) * offset / maxOffset;
    const int margin = layout.scrollbarColumns / 4;
    fillRect(image, left + margin, thumbTop, layout.scrollbarColumns - 2 * margin, thumb, 126);
}

void drawScrollbar(Image& image, const WindowLayout& layout, int pageHeight, int offset) {
    if (layout.overlayScrollbar) {
        drawOverlayScrollbar(image, layout, pageHeight, offset);
        return;
    }
    const int left = layout.width - layout.scrollbarColumns;
    const int top = layout.headerRows;
    const int height = layout.contentHeight();
    const int button = layout.scrollbarColumns;
    const int scale = layout.scrollbarScale;
    fillRect(image, left, top, button, height, 240);
    // Arrow buttons: a box (none at a device scale) with a small dark mark in the middle.
    for (const int buttonTop : {top, top + height - button}) {
        // A shade close to the track's, as themes draw them.
        if (scale == 0) {
            fillRect(image, left, buttonTop, button, button, 226);
        }
        fillRect(image, left + button / 3, buttonTop + button / 3, button / 3, button / 3, 40);
    }
    const int track = height - 2 * button;
    const int thumb = std::max(8, track * height / pageHeight);
    const int maxOffset = std::max(1, pageHeight - height);
    // With 170 content rows, 12 columns and a page of 600, the track is 146 and the thumb 41; at
    // the last offset, 430, the thumb moves down 105 and ends right at the lower button.
    const int thumbTop = top + button + (track - thumb) * offset / maxOffset;
    // The bar must be wider than two insets, or the thumb has no columns left and is not drawn.
    const int inset = scale == 0 ? 2 : 3 * scale;
    fillRect(image, left + inset, thumbTop, button - 2 * inset, thumb, 150);
}

} // namespace

std::shared_ptr<Image> scrolledFrame(const Image& page, const WindowLayout& layout, int offset) {
    auto frame = solidFrame(layout.width, layout.height, 255);
    // The page must have contentHeight() rows from the offset on, as copyRows does not clip.
    copyRows(page, offset, *frame, layout.headerRows, layout.contentHeight(),
             layout.contentWidth());
    drawHeader(*frame, layout);
    if (layout.footerRows > 0) {
        drawFooter(*frame, layout, layout.height - layout.footerRows, offset);
    }
    if (layout.scrollbarColumns > 0) {
        drawScrollbar(*frame, layout, page.height(), offset);
    }
    return frame;
}

std::shared_ptr<Image> expectedStitch(const Image& page, const WindowLayout& layout,
                                      int finalOffset) {
    const int height = layout.headerRows + page.height() + layout.footerRows;
    auto expected = solidFrame(layout.contentWidth(), height, 255);
    drawHeader(*expected, layout);
    copyRows(page, 0, *expected, layout.headerRows, page.height(), layout.contentWidth());
    if (layout.footerRows > 0) {
        drawFooter(*expected, layout, height - layout.footerRows, finalOffset);
    }
    return expected;
}

} // namespace zentu::testing
