// Maps or unmaps windows of the X display named by DISPLAY, waits until the server has done it
// and then a settling time for the clients to redraw what it exposed. Lets a benchmark take
// shots with and without host windows on one screen, run after run.
//   map_window show|hide SETTLE-MS WINDOW-ID...

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "show") != 0 && std::strcmp(argv[1], "hide") != 0)) {
        std::fprintf(stderr, "usage: map_window show|hide SETTLE-MS WINDOW-ID...\n");
        return 2;
    }
    const bool show = std::strcmp(argv[1], "show") == 0;
    const long settleMs = std::atol(argv[2]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "map_window: cannot open the X display\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const auto window = static_cast<xcb_window_t>(std::strtoul(argv[i], nullptr, 0));
        if (show) {
            xcb_map_window(connection, window);
        } else {
            xcb_unmap_window(connection, window);
        }
    }
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const timespec settle{settleMs / 1000, (settleMs % 1000) * 1000000};
    nanosleep(&settle, nullptr);
    xcb_disconnect(connection);
    return 0;
}
