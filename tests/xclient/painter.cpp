/*
 * Draws test content with core X requests into an off-screen pixmap; the window changes only when
 * present copies that pixmap over. Drawing code works in the logical size width_ by height_, and
 * placed turns its coordinates into those of the buffer, swapping the axes for a transposed
 * painter. One graphics context serves fills, clipping and the final copy: each fill sets the
 * foreground it needs, but a clip stays in force until it is cleared. Requests are only queued on
 * the connection here, so the caller has to flush it.
 */
#include "tests/xclient/painter.h"

#include <algorithm>
#include <vector>

namespace zentu::testwin {

namespace {

constexpr std::uint32_t headerRgb = 0x2B3A55;
constexpr std::uint32_t headerTextRgb = 0xDDE3EA;
constexpr std::uint32_t trackRgb = 0xE4E4E4;
constexpr std::uint32_t thumbRgb = 0x8A8A8A;
constexpr std::uint32_t buttonRgb = 0xCFCFCF;
constexpr std::uint32_t footerRgb = 0x303030;
constexpr std::uint32_t footerMarkRgb = 0xF0F0F0;
constexpr std::uint32_t footerBarRgb = 0x6FC36F;

// Negative sizes become 0 before narrowing; otherwise a width of -1, as deep insets in a small
// window can give, would wrap to 65535 and flood the buffer.
xcb_rectangle_t rectangle(int x, int y, int width, int height) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
            static_cast<std::uint16_t>(std::max(0, width)),
            static_cast<std::uint16_t>(std::max(0, height))};
}

} // namespace

Painter::Painter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
                 std::optional<int> opacity, int width, int height, bool transposed)
    : connection_(connection), window_(window), buffer_(xcb_generate_id(connection)),
      gc_(xcb_generate_id(connection)), opacity_(opacity), transposed_(transposed),
      width_(transposed ? height : width), height_(transposed ? width : height) {
    // The pixmap takes the window's real size, while width_ and height_ may be swapped. Its depth
    // must equal the window's, because the X server refuses to copy between drawables of different
    // depths.
    xcb_create_pixmap(connection_, depth, buffer_, window_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    // Foreground 0, then graphics exposures off, in mask bit order. Left on, each copy in present
    // would bring back a NoExpose event.
    const std::uint32_t values[] = {0, 0};
    xcb_create_gc(connection_, gc_, buffer_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
}

// The connection is borrowed and must still be open here; the window is not freed.
Painter::~Painter() {
    xcb_free_gc(connection_, gc_);
    xcb_free_pixmap(connection_, buffer_);
}

void Painter::fill(std::uint32_t rgb, int x, int y, int width, int height) {
    fillPixel(pixelOf(rgb), x, y, width, height);
}

// Takes a finished pixel value, so a caller can choose its own alpha instead of the window's
// opacity.
void Painter::fillPixel(std::uint32_t pixel, int x, int y, int width, int height) {
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t rect = placed(x, y, width, height);
    xcb_poly_fill_rectangle(connection_, buffer_, gc_, 1, &rect);
}

std::uint32_t Painter::pixelOf(std::uint32_t rgb) const {
    if (!opacity_) {
        return rgb;
    }
    // Alpha goes in the top byte and each channel is scaled by it, with 127 added to round to
    // nearest. At opacity 128, 0xFF8000 becomes 0x80804000: red 255 gives 128 and green 128 gives
    // 64.
    const auto alpha = static_cast<std::uint32_t>(*opacity_);
    std::uint32_t pixel = alpha << 24;
    for (const int shift : {0, 8, 16}) {
        pixel |= (((rgb >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    }
    return pixel;
}

void Painter::drawClientShadow(int marginPx, std::uint32_t rgb) {
    fillPixel(0, 0, 0, width_, height_);
    // Rings from the outside in, black at a growing opacity: premultiplied, black is its alpha.
    for (int ring = 0; ring < marginPx; ++ring) {
        // Fills replace pixels rather than blend, so each smaller rectangle leaves just a
        // one-pixel ring of the one before. With a margin of 4 the alphas are 24, 48, 72 and 96. A
        // margin of 0 skips the loop and its division.
        const auto alpha = static_cast<std::uint32_t>((ring + 1) * 96 / marginPx);
        fillPixel(alpha << 24, ring, ring, width_ - 2 * ring, height_ - 2 * ring);
    }
    fill(rgb, marginPx, marginPx, width_ - 2 * marginPx, height_ - 2 * marginPx);
}

void Painter::fillSolid(std::uint32_t rgb) {
    fill(rgb, 0, 0, width_, height_);
}

void Painter::drawColorBars() {
    constexpr std::uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                      0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    const int barsHeight = height_ * 3 / 4;
    for (int i = 0; i < 8; ++i) {
        // Each width is the distance to the next bar's computed edge, so rounding leaves no gap:
        // at width 100 the edges are 0, 12, 25, 37, 50, 62, 75, 87 and 100.
        const int left = width_ * i / 8;
        fill(bars[i], left, 0, width_ * (i + 1) / 8 - left, barsHeight);
    }
    for (int i = 0; i < 16; ++i) {
        const int left = width_ * i / 16;
        // Steps of 17 span the full range, from 0 to 15 * 17 = 255.
        const std::uint32_t level = static_cast<std::uint32_t>(i * 17);
        fill(level << 16 | level << 8 | level, left, barsHeight, width_ * (i + 1) / 16 - left,
             height_ - barsHeight);
    }
}

void Painter::fillPageRects(std::span<const PageRect> rects, int dx, int dy,
                            std::optional<std::uint32_t> rgbOverride) {
    // Consecutive rectangles of one colour go out in one request.
    std::vector<xcb_rectangle_t> batch;
    std::uint32_t batchRgb = 0;
    auto flushBatch = [&] {
        if (!batch.empty()) {
            const std::uint32_t pixel = pixelOf(batchRgb);
            xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &pixel);
            xcb_poly_fill_rectangle(connection_, buffer_, gc_,
                                    static_cast<std::uint32_t>(batch.size()), batch.data());
            batch.clear();
        }
    };
    for (const auto& rect : rects) {
        const std::uint32_t rgb = rgbOverride.value_or(rect.rgb);
        // Only neighbours in the list are merged, which keeps the drawing order where rectangles
        // overlap. The initial batchRgb of 0 needs no special case, since flushing an empty batch
        // does nothing.
        if (rgb != batchRgb) {
            flushBatch();
            batchRgb = rgb;
        }
        // The offset is applied before placed narrows to 16 bits, so rows far down a tall page
        // still land correctly.
        batch.push_back(placed(rect.x + dx, rect.y + dy, rect.width, rect.height));
    }
    // The last colour run has no colour change after it to send it out.
    flushBatch();
}

void Painter::clipTo(int x, int y, int width, int height) {
    const xcb_rectangle_t clip = placed(x, y, width, height);
    xcb_set_clip_rectangles(connection_, XCB_CLIP_ORDERING_UNSORTED, gc_, 0, 0, 1, &clip);
}

// Mirroring swaps position and size together: x 10, y 20, 30 wide, 40 high becomes x 20, y 10, 40
// wide, 30 high.
xcb_rectangle_t Painter::placed(int x, int y, int width, int height) const {
    return transposed_ ? rectangle(y, x, height, width) : rectangle(x, y, width, height);
}

// Must follow each clipTo once its drawing is done, or later fills and the copy in present would
// be cropped too.
void Painter::clearClip() {
    const std::uint32_t none = XCB_NONE;
    xcb_change_gc(connection_, gc_, XCB_GC_CLIP_MASK, &none);
}

void Painter::drawPage(const PageModel& page, const PageModel& header, const PageOptions& layout,
                       int offsetPx) {
    const int contentWidth = width_ - layout.scrollbarPx;
    const int viewHeight = height_ - layout.headerPx - layout.footerPx;
    // The largest scroll offset, or 0 when the page fits the view; the divisions below test for
    // that 0.
    const int maxOffset = std::max(0, page.height() - viewHeight);

    fill(PageModel::backgroundRgb, 0, layout.headerPx, contentWidth, viewHeight);
    clipTo(0, layout.headerPx, contentWidth, viewHeight);
    // Rectangles that merely reach into the view may start above it or end below it; the clip cuts
    // them off at the header and footer.
    fillPageRects(page.rectsInRows(offsetPx, viewHeight), 0, layout.headerPx - offsetPx,
                  std::nullopt);
    clearClip();

    if (layout.headerPx > 0) {
        fill(headerRgb, 0, 0, width_, layout.headerPx);
        clipTo(0, 0, contentWidth, layout.headerPx);
        fillPageRects(header.rectsInRows(0, layout.headerPx), 0, 0, headerTextRgb);
        clearClip();
    }
    if (layout.footerPx > 0) {
        // A pager's prompt: fixed marks and a bar whose length tells how far down the page the
        // view is, full at the end (and on a page that fits the window).
        const int footerTop = height_ - layout.footerPx;
        fill(footerRgb, 0, footerTop, width_, layout.footerPx);
        // Multiplying first keeps the precision: with contentWidth 800, maxOffset 2400 and offset
        // 1200 the bar is 400 * 1200 / 2400 = 200 pixels long.
        const int barWidth =
            maxOffset > 0 ? (contentWidth / 2) * offsetPx / maxOffset : contentWidth / 2;
        const int markTop = footerTop + layout.footerPx / 4;
        const int markHeight = std::max(1, layout.footerPx / 2);
        fill(footerMarkRgb, 4, markTop, 40, markHeight);
        fill(footerBarRgb, 52, markTop, barWidth, markHeight);
    }
    if (layout.scrollbarPx > 0) {
        const int trackLeft = contentWidth;
        fill(trackRgb, trackLeft, layout.headerPx, layout.scrollbarPx, viewHeight);
        // Classic arrow buttons take a square at each end of the track.
        const int button = layout.scrollArrows ? layout.scrollbarPx : 0;
        if (button > 0) {
            for (const int buttonTop : {layout.headerPx, layout.headerPx + viewHeight - button}) {
                fill(buttonRgb, trackLeft, buttonTop, button, button);
                fill(thumbRgb, trackLeft + button / 3, buttonTop + button / 3,
                     std::max(1, button / 3), std::max(1, button / 3));
            }
        }
        const int track = viewHeight - 2 * button;
        // The thumb's share of the track is the view's share of the page: a 600-pixel view and
        // track on a 3000-pixel page give 120. The upper bound is itself at least 20, because
        // std::clamp requires its bounds in order.
        const int thumbHeight =
            std::clamp(track * viewHeight / std::max(1, page.height()), 20, std::max(20, track));
        // Only the track left free by the thumb is travelled, so at maxOffset the thumb ends
        // exactly at the track's end. With track 600 and thumb 120, halfway down the page puts it
        // 240 pixels below the track's top.
        const int thumbTop = layout.headerPx + button +
                             (maxOffset > 0 ? (track - thumbHeight) * offsetPx / maxOffset : 0);
        const int inset = layout.scrollbarPx > 6 ? 2 : 0;
        fill(thumbRgb, trackLeft + inset, thumbTop, layout.scrollbarPx - 2 * inset, thumbHeight);
    }
}

void Painter::present() {
    // For a transposed painter this swaps the logical size back to the window's real one.
    const xcb_rectangle_t whole = placed(0, 0, width_, height_);
    xcb_copy_area(connection_, buffer_, window_, gc_, 0, 0, 0, 0, whole.width, whole.height);
}

} // namespace zentu::testwin
