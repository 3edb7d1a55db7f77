#pragma once

#include "tests/xclient/options.h"
#include "tests/xclient/page_model.h"

#include <cstdint>
#include <optional>
#include <span>
#include <xcb/xcb.h>

namespace zentu::testwin {

// Draws the window's content into a back buffer of the window's size and copies it to the window
// in one request, so a capture never sees a half-drawn frame. Colours are 0xRRGGBB, which is the
// pixel value on a 24-bit TrueColor visual; on a 32-bit ARGB window they are drawn at the
// window's opacity, premultiplied as compositing managers expect.
class Painter {
  public:
    // Makes the back buffer and the graphics context for the window.
    // `opacity` (0-255) is given for a window of depth 32 only. A transposed painter draws
    // everything mirrored about the main diagonal: its width is the window's height and its height
    // the window's width, so a page drawn through it runs from left to right.
    Painter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth,
            std::optional<int> opacity, int width, int height, bool transposed = false);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Fills the whole buffer with one colour.
    void fillSolid(std::uint32_t rgb);
    // A client-side shadow: a margin of `marginPx` that darkens towards the content, which is
    // filled with one colour; outside the shadow the window is fully transparent.
    void drawClientShadow(int marginPx, std::uint32_t rgb);
    // Eight vertical colour bars over a row of sixteen grey steps.
    void drawColorBars();
    // The page seen at the given offset, with its frozen header and its scrollbar.
    void drawPage(const PageModel& page, const PageModel& header, const PageOptions& layout,
                  int offsetPx);
    // Copies the buffer to the window.
    void present();

  private:
    void fill(std::uint32_t rgb, int x, int y, int width, int height);
    void fillPixel(std::uint32_t pixel, int x, int y, int width, int height);
    std::uint32_t pixelOf(std::uint32_t rgb) const;
    void fillPageRects(std::span<const PageRect> rects, int dx, int dy,
                       std::optional<std::uint32_t> rgbOverride);
    void clipTo(int x, int y, int width, int height);
    void clearClip();
    xcb_rectangle_t placed(int x, int y, int width, int height) const;

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_pixmap_t buffer_;
    xcb_gcontext_t gc_;
    std::optional<int> opacity_;
    bool transposed_;
    // The drawing's size, the window's with width and height swapped when transposed.
    int width_;
    int height_;
};

} // namespace zentu::testwin
