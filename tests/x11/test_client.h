#pragma once

// The test's own X client: makes windows with chosen classes, titles, types and colours, and
// sets the properties a window manager would.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11::testing {

// What a test window looks like and says about itself.
struct WindowRecipe {
    int screen = 0;
    xcb_window_t parent = XCB_NONE; // the root when none
    int x = 0, y = 0, width = 200, height = 150;
    int border = 0;
    std::uint32_t colour = 0xFF0000;                            // 0xRRGGBB background
    std::optional<std::pair<std::string, std::string>> wmClass; // instance, class
    std::optional<std::string> netWmName;
    std::optional<std::string> wmName;
    std::optional<std::string> gtkApplicationId;
    std::vector<std::string> types;  // _NET_WM_WINDOW_TYPE_... atom names
    std::vector<std::string> states; // _NET_WM_STATE_... atom names
    std::optional<std::uint32_t> desktop;
    bool overrideRedirect = false;
    bool wmState = false;
    bool mapped = true;
};

class TestClient {
  public:
    explicit TestClient(const std::string& display);
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient();

    xcb_connection_t* get() const { return connection_; }
    bool ok() const { return !xcb_connection_has_error(connection_); }
    xcb_window_t root(int screen = 0) const;
    xcb_atom_t atom(const std::string& name) const;

    xcb_window_t createWindow(const WindowRecipe& recipe);
    // A mapped top-level window of depth 32 (an ARGB visual, as toolkits use for shadows and
    // translucency), filled with one premultiplied 0xAARRGGBB value; none without such a visual.
    xcb_window_t createArgbWindow(int x, int y, int width, int height, std::uint32_t argb,
                                  const std::string& className);
    void setCardinals(xcb_window_t window, const std::string& property, xcb_atom_t type,
                      const std::vector<std::uint32_t>& values);
    void setText(xcb_window_t window, const std::string& property, const std::string& type,
                 const std::string& bytes);
    // Draws a filled rectangle (window coordinates) on a window or pixmap.
    void fill(xcb_drawable_t drawable, std::uint32_t colour, int x, int y, int width, int height);
    // A pixmap of the root's depth filled with one colour.
    xcb_pixmap_t solidPixmap(int screen, int width, int height, std::uint32_t colour);
    void raise(xcb_window_t window);
    // Waits until the server has handled every request sent so far.
    void sync();

  private:
    xcb_connection_t* connection_;
};

} // namespace zentu::x11::testing
