// Shows a PNG file in a borderless window at the top-left of the X screen, so benchmarks capture
// realistic content. Like a toolkit's window, it has no background (None) and draws its content
// again wherever the server exposes it (from a pixmap of its own), so a capture that must wait
// for a window beneath a left-out one to redraw waits as it would for a real application.
// Prints "ready" once the pixels are on the server and stays until standard input ends.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <spng.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Returns false on the first failure. The size in `out` is set before the pixels are decoded, so
// the caller may use `out` only when this returns true.
bool decodePng(const char* path, DecodedPng& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        return false;
    }
    // Declared after the file so that it is destroyed first: the context reads through that FILE
    // while it lives.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    spng_ihdr header{};
    std::size_t bytes = 0;
    // The spng calls return 0 on success, so the chain stops at the first error. RGBA8 takes 4
    // bytes a pixel whatever the PNG's own format: 1920x1080 needs 8294400 bytes.
    if (spng_set_png_file(ctx.get(), file.get()) || spng_get_ihdr(ctx.get(), &header) ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes)) {
        return false;
    }
    out.width = header.width;
    out.height = header.height;
    out.rgba.resize(bytes);
    return spng_decode_image(ctx.get(), out.rgba.data(), bytes, SPNG_FMT_RGBA8, 0) == 0;
}

// The frame into `pixmap`, in strips that fit one request; RGBA becomes the server's BGRX.
void putFrame(xcb_connection_t* connection, const xcb_screen_t& screen, xcb_pixmap_t pixmap,
              xcb_gcontext_t gc, const DecodedPng& png) {
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
    const std::uint32_t rowsPerStrip = maxBytes / (png.width * 4);
    std::vector<std::uint8_t> strip;
    for (std::uint32_t top = 0; top < png.height; top += rowsPerStrip) {
        const std::uint32_t rows = std::min(rowsPerStrip, png.height - top);
        strip.resize(static_cast<std::size_t>(rows) * png.width * 4);
        for (std::size_t i = 0; i < strip.size(); i += 4) {
            const std::uint8_t* rgba = &png.rgba[static_cast<std::size_t>(top) * png.width * 4 + i];
            strip[i] = rgba[2];
            strip[i + 1] = rgba[1];
            strip[i + 2] = rgba[0];
            strip[i + 3] = 0;
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<std::uint16_t>(png.width), static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(top), 0, screen.root_depth,
                      static_cast<std::uint32_t>(strip.size()), strip.data());
    }
}

// Redraws every exposed rectangle from the pixmap until standard input ends.
void serveExposures(xcb_connection_t* connection, xcb_window_t window, xcb_pixmap_t pixmap,
                    xcb_gcontext_t gc) {
    pollfd watched[] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(connection), POLLIN, 0}};
    char buffer[256];
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_EXPOSE) {
                const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
                xcb_copy_area(connection, pixmap, window, gc, static_cast<std::int16_t>(expose->x),
                              static_cast<std::int16_t>(expose->y),
                              static_cast<std::int16_t>(expose->x),
                              static_cast<std::int16_t>(expose->y), expose->width, expose->height);
            }
            std::free(event);
        }
        xcb_flush(connection);
        if (xcb_connection_has_error(connection) || poll(watched, 2, -1) < 0) {
            return;
        }
        if ((watched[0].revents & (POLLIN | POLLHUP)) && read(0, buffer, sizeof buffer) <= 0) {
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_frame FILE.png\n");
        return 2;
    }
    DecodedPng png;
    if (!decodePng(argv[1], png)) {
        std::fprintf(stderr, "show_frame: cannot decode %s\n", argv[1]);
        return 1;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "show_frame: cannot open the X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto width = static_cast<std::uint16_t>(png.width);
    const auto height = static_cast<std::uint16_t>(png.height);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, screen->root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures[] = {0};
    xcb_create_gc(connection, gc, pixmap, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    putFrame(connection, *screen, pixmap, gc, png);

    const xcb_window_t window = xcb_generate_id(connection);
    // The value list follows the order of the mask bits.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    xcb_copy_area(connection, pixmap, window, gc, 0, 0, 0, 0, width, height);
    // A round trip makes sure the frame has been drawn before "ready".
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::fflush(stdout);
    serveExposures(connection, window, pixmap, gc);
    xcb_disconnect(connection);
    return 0;
}
