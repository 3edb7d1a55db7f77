#pragma once

// The test client's pixels: a wl_shm buffer of XRGB8888 (bytes B, G, R, X) and what to paint on it.

#include "tests/xclient/page_model.h"

#include <cstdint>
#include <optional>

struct wl_shm;
struct wl_buffer;

namespace zentu::wltestwin {

// What the window shows.
struct Content {
    // A solid colour, or the four quadrants in four colours (top-left, top-right, bottom-left,
    // bottom-right) when `quadrants` is set.
    std::uint32_t rgb = 0x808080;
    bool quadrants = false;
    std::uint32_t quadrantRgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    // A tall page seen from `offsetPx` down, instead of the colours.
    const testwin::PageModel* page = nullptr;
    int offsetPx = 0;
};

// One buffer in a memfd, painted whole; destroyed with its mapping.
class Canvas {
  public:
    static std::optional<Canvas> create(wl_shm* shm, int width, int height);
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;
    ~Canvas();

    void paint(const Content& content);
    wl_buffer* buffer() const { return buffer_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    Canvas(wl_buffer* buffer, std::uint32_t* pixels, int width, int height)
        : buffer_(buffer), pixels_(pixels), width_(width), height_(height) {}
    void fill(int x, int y, int width, int height, std::uint32_t rgb);

    wl_buffer* buffer_;
    std::uint32_t* pixels_;
    int width_;
    int height_;
};

} // namespace zentu::wltestwin
