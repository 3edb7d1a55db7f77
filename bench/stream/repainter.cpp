/*
 * Covers the X screen with one window and fills it with one solid colour after another, in a loop
 * whose one exit is a broken connection. Each pass sets the colour, fills, waits for the server's
 * reply and sleeps until the next tick of a steady clock.
 */
#include "bench/stream/repainter.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

namespace zentu::bench {

int runRepainter(int hertz) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the failure shows only here and the
    // object still has to be released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Keeps a window manager from moving, resizing or decorating the window, which would uncover
    // part of the screen.
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    const xcb_rectangle_t whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // 50 hertz gives 20 ms; zero or less gives a zero period, so `next` stays in the past and the
    // sleep returns at once.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(hertz > 0 ? 1.0 / hertz : 0.0));
    auto next = std::chrono::steady_clock::now();
    // Runs 0x000000, 0x010203, 0x020406 and so on; the mask wraps the sum to 24 bits, and
    // neighbouring colours always differ.
    for (std::uint32_t color = 0;; color = (color + 0x010203) & 0xffffff) {
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &color);
        xcb_poly_fill_rectangle(connection, window, gc, 1, &whole);
        // One round trip per fill: the next fill is sent once the server has drawn this one, so
        // the server never queues more than one frame of drawing.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return 0;
        }
        // Counted from the planned time, not from now, so a late pass is made up by shorter
        // sleeps.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

} // namespace zentu::bench
