// Grab timings on a private Xvfb: the median time of one full-display grab with each method, and
// of the whole still screenshot (grab, copy or scale), at 1920x1080 and 3840x2160.
//
//   bench_grab [rounds]      (default 60 rounds per figure)

#include "capture/x11/connection.h"
#include "capture/x11/shm_grabber.h"
#include "capture/x11/x11_platform.h"
#include "tests/support/xvfb_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using zentu::x11::GrabMethod;

// Calls work three times untimed, then rounds times against the steady clock. The first call that
// returns false ends the measurement with -1, so a negative figure in the printed lines stands for
// a failure and not for a time. rounds has to be at least 1, because the median is read from a
// list that must not be empty; main sees to that.
double medianMilliseconds(int rounds, const std::function<bool()>& work) {
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        if (!work()) {
            return -1;
        }
    }
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            return -1;
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: 60 rounds read index 30, the
    // 31st smallest time.
    return times[times.size() / 2];
}

// Covers the screen with a window that has varied content, so the server reads real pixels.
void paintScreen(xcb_connection_t* connection, int width, int height) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t background = 0x336699;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      &background);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    // Bands 8 pixels high start every 16 rows, so the background colour stays visible between
    // them. Their left edge moves with the row: y = 16 starts at 112, and y = 32 at 224 % 200 =
    // 24.
    for (int y = 0; y < height; y += 16) {
        // The unsigned product wraps around, and the mask keeps 24 bits of it as the colour.
        const std::uint32_t colour = static_cast<std::uint32_t>(y * 2654435761u) & 0xFFFFFF;
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t line{static_cast<std::int16_t>((y * 7) % 200),
                                   static_cast<std::int16_t>(y),
                                   static_cast<std::uint16_t>(width / 2), 8};
        xcb_poly_fill_rectangle(connection, window, gc, 1, &line);
    }
    // Waiting for any reply makes the server work through the requests sent before it, so the
    // painting is done before the first grab is timed. xcb allocates the reply with malloc, hence
    // the free.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Each size runs against a server of its own. A server or connection that cannot be started prints
// its message and returns, so main still goes on to the next size.
void benchSize(int width, int height, int rounds) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Declared outside the try block and before the connection, so the server outlives everything
    // in this function that talks to it.
    std::unique_ptr<zentu::test::XvfbServer> started;
    try {
        started = std::make_unique<zentu::test::XvfbServer>(std::vector<std::string>{size + "x24"});
    } catch (const std::exception& error) {
        std::printf("%s: %s\n", size.c_str(), error.what());
        return;
    }
    const zentu::test::XvfbServer& server = *started;
    // open() is given no display name, so the environment must name the private server before the
    // call.
    setenv("DISPLAY", server.display().c_str(), 1);
    auto opened = zentu::x11::Connection::open();
    if (!opened) {
        std::printf("%s: %s\n", size.c_str(), opened.error().localizedDescription().c_str());
        return;
    }
    const auto& connection = *opened.value();
    paintScreen(connection.get(), width, height);
    const xcb_window_t root = connection.screens()[0]->root;
    const zentu::Rect whole{0, 0, width, height};

    for (const GrabMethod method :
         {GrabMethod::shmMemfd, GrabMethod::shmSystemV, GrabMethod::getImage}) {
        // Built outside the timed work, so constructing the grabber is not part of either figure.
        zentu::x11::ShmGrabber grabber(connection.get(), method);
        const double grab =
            medianMilliseconds(rounds, [&] { return grabber.grab(root, whole).ok(); });
        const double banded =
            medianMilliseconds(rounds, [&] { return grabber.grabImage(root, whole).ok(); });
        std::printf("%-10s %-10s one request %8.2f ms   banded image %8.2f ms\n", size.c_str(),
                    zentu::x11::grabMethodName(method), grab, banded);
    }

    const auto platform = zentu::x11::makeX11Platform();
    const auto content = platform->shareableContent();
    // Without a display only the screenshot figures are dropped; the grab lines are already
    // printed.
    if (!content.content || content.content->displays.empty()) {
        return;
    }
    const zentu::Display display = content.content->displays[0];
    const double native = medianMilliseconds(
        rounds, [&] { return platform->screenshot(display, {}, width, height).ok(); });
    const double half = medianMilliseconds(
        rounds, [&] { return platform->screenshot(display, {}, width / 2, height / 2).ok(); });
    std::printf("%-10s screenshot native %8.2f ms   scaled to half %8.2f ms\n", size.c_str(),
                native, half);

    // A host window over the middle 80% of the display, left out of the screenshot: what lies
    // beneath comes from the covered window's Composite pixmap.
    const xcb_window_t host = xcb_generate_id(connection.get());
    const std::uint32_t hostValues[] = {0xFF00FF};
    // On a 1920x1080 display this is a window of 1536x864 at 192,108.
    xcb_create_window(connection.get(), XCB_COPY_FROM_PARENT, host, root,
                      static_cast<std::int16_t>(width / 10), static_cast<std::int16_t>(height / 10),
                      static_cast<std::uint16_t>(width * 8 / 10),
                      static_cast<std::uint16_t>(height * 8 / 10), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, hostValues);
    // WM_CLASS holds two strings, each ended by a zero byte. sizeof counts both of them, 12 bytes
    // in all, where strlen would stop at 5.
    const char hostClass[] = "zentu\0Zentu";
    xcb_change_property(connection.get(), XCB_PROP_MODE_REPLACE, host, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof hostClass, hostClass);
    xcb_map_window(connection.get(), host);
    // Another round trip, so the host window is mapped before the windows are listed below.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                        nullptr));
    std::vector<zentu::Window> excluded;
    // Asked for again because the earlier reply was taken before the host window existed.
    const zentu::ContentReply withHost = platform->shareableContent();
    // If the host is not in the list, excluded stays empty and the printed count is 0, which shows
    // that nothing was left out.
    for (const zentu::Window& window : withHost.content->windows) {
        if (window.id == host) {
            excluded.push_back(window);
        }
    }
    const double leftOut = medianMilliseconds(
        rounds, [&] { return platform->screenshot(display, excluded, width, height).ok(); });
    std::printf("%-10s screenshot leaving out %zu window over 80%% of it %8.2f ms\n", size.c_str(),
                excluded.size(), leftOut);
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and the lower bound turns that into one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::printf("median of %d rounds, private Xvfb, depth 24\n", rounds);
    benchSize(1920, 1080, rounds);
    benchSize(3840, 2160, rounds);
    return 0;
}
