#pragma once

// The test's own X client: plain windows filled with one colour, with chosen application
// properties, drawn without a window manager.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace zentu::x11::test {

// Where and how a window appears.
struct WindowRecipe {
    int screen = 0;
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
    std::uint32_t colorRgb = 0x808080;
    std::string wmInstance = "zentu-stream-test";
    std::optional<std::string> gtkApplicationId;
};

// One connection; its windows vanish when it closes. Throws std::runtime_error when the
// connection cannot be opened.
class TestWindows {
  public:
    TestWindows();

    // Creates and maps a window showing its colour, and waits until the server has drawn it.
    xcb_window_t open(const WindowRecipe& recipe);
    // Fills the window with another colour (its background, so the server repaints it whenever
    // needed), and waits until the server has done it.
    void fill(xcb_window_t window, std::uint32_t colorRgb);
    // Takes the _NET_WM_CM_S0 selection, as a compositing manager of screen 0 does, with a new
    // window that owns it until the window is destroyed. Nothing is composited: only what the
    // selection announces changes.
    xcb_window_t announceCompositingManager();
    // Destroys a window this connection made, and waits until the server has done it.
    void destroy(xcb_window_t window);
    // Moves the window to (x, y) of the root, and waits until the server has done it.
    void move(xcb_window_t window, int x, int y);
    // A round trip: everything sent before it has been carried out.
    void sync();

  private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    xcb_atom_t atom(const char* name);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
};

} // namespace zentu::x11::test
