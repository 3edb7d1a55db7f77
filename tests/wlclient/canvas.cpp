/*
 * Paints test content into memory shared with the compositor. Canvas::create maps a memfd and
 * wraps the same bytes in a wl_buffer, so what paint writes through the mapping needs no copying.
 * Paint chooses page, flat colour or quadrants, in that order of precedence, and writes only
 * through fill, which clips to the buffer.
 */
#include "tests/wlclient/canvas.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <wayland-client.h>

namespace zentu::wltestwin {

std::optional<Canvas> Canvas::create(wl_shm* shm, int width, int height) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    const int fd = memfd_create("zentu-wltestwin", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return std::nullopt;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return std::nullopt;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlives its descriptor, so both
    // handles can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return Canvas(buffer, static_cast<std::uint32_t*>(mapped), width, height);
}

// Nulling the source's pointers keeps its destructor from releasing what the new canvas owns.
Canvas::Canvas(Canvas&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      pixels_(std::exchange(other.pixels_, nullptr)), width_(other.width_), height_(other.height_) {
}

Canvas::~Canvas() {
    if (buffer_) {
        wl_buffer_destroy(buffer_);
    }
    if (pixels_) {
        munmap(pixels_, static_cast<std::size_t>(width_) * height_ * 4);
    }
}

void Canvas::fill(int x, int y, int width, int height, std::uint32_t rgb) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, width_), bottom = std::min(y + height, height_);
    for (int row = top; row < bottom; ++row) {
        // The max keeps the range empty for a rectangle beside the canvas: x 450 on a width of 400
        // gives left 450, right 400.
        std::fill(pixels_ + static_cast<std::size_t>(row) * width_ + left,
                  pixels_ + static_cast<std::size_t>(row) * width_ + std::max(left, right), rgb);
    }
}

void Canvas::paint(const Content& content) {
    if (content.page) {
        fill(0, 0, width_, height_, testwin::PageModel::backgroundRgb);
        for (const testwin::PageRect& rect : content.page->rectsInRows(content.offsetPx, height_)) {
            // Page rows become canvas rows: y 500 at offset 480 lands on row 20.
            fill(rect.x, rect.y - content.offsetPx, rect.width, rect.height, rect.rgb);
        }
        return;
    }
    if (!content.quadrants) {
        fill(0, 0, width_, height_, content.rgb);
        return;
    }
    // With odd sizes the right and bottom parts take the spare pixel: 401 splits into 200 and 201.
    const int halfWidth = width_ / 2, halfHeight = height_ / 2;
    fill(0, 0, halfWidth, halfHeight, content.quadrantRgb[0]);
    fill(halfWidth, 0, width_ - halfWidth, halfHeight, content.quadrantRgb[1]);
    fill(0, halfHeight, halfWidth, height_ - halfHeight, content.quadrantRgb[2]);
    fill(halfWidth, halfHeight, width_ - halfWidth, height_ - halfHeight, content.quadrantRgb[3]);
}

} // namespace zentu::wltestwin
