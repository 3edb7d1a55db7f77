#pragma once

#include "tests/support/decoded_image.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace zentu::test {

// A point in root coordinates.
struct RootPoint {
    int x = 0;
    int y = 0;
    bool operator==(const RootPoint&) const = default;
};

// A rectangle in root coordinates.
struct RootRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const RootRect&) const = default;
    // Whether the other rectangle lies wholly inside this one.
    bool contains(const RootRect& other) const;
};

// The test's own connection to its Xvfb: it looks at what the program under test did (pointer
// position, window placement, properties on the root) without going through that program.
class XConnection {
  public:
    // Connects to the display (":N"); throws std::runtime_error when that fails.
    explicit XConnection(const std::string& display);

    xcb_connection_t* get() const { return connection_.get(); }
    // The root window of the default screen.
    xcb_window_t root() const { return root_; }

    // Where the pointer is, in root coordinates of the default screen.
    RootPoint pointer();
    // Moves the pointer and waits until the server has done it.
    void warpPointer(RootPoint to);
    // Clicks a button `clicks` times at a point through XTEST (buttons 4 to 7 are the wheels, as
    // a user turns them) and waits until the server has taken the clicks.
    void clickButton(RootPoint at, std::uint8_t button, int clicks);
    // The window's rectangle in root coordinates (border excluded); none for a window that is gone.
    std::optional<RootRect> windowRect(xcb_window_t window);
    // Whether the root carries the property now.
    bool rootHasProperty(const std::string& name);
    // Waits until the root carries the property; false when time ran out first.
    bool waitForRootProperty(const std::string& name, std::chrono::milliseconds timeout);
    // The colour (0xRRGGBB) the screen shows at a point of the root; none when it cannot be read.
    std::optional<std::uint32_t> rootPixel(RootPoint at);
    // What the screen shows in a rectangle of the root, as the server holds it; none when it cannot
    // be read.
    std::optional<DecodedImage> rootPicture(RootRect rect);
    // Waits until the screen shows a colour other than `before` at the point; false when time ran
    // out first. For changes another client draws at its own pace, such as a compositing manager.
    bool waitForRootPixelChange(RootPoint at, std::uint32_t before,
                                std::chrono::milliseconds timeout);
    // Whether some client owns the selection (such as _NET_WM_CM_S0, a compositing manager's).
    bool selectionHasOwner(const std::string& name);
    // Maps a small probe window and waits until a window manager reparents it into a frame;
    // false when that does not happen in time. The probe is destroyed either way.
    bool probeWindowIsManaged(std::chrono::milliseconds timeout);
    // A round trip: everything sent before it has been carried out.
    void sync();

  private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    xcb_atom_t atom(const std::string& name);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_window_t root_ = XCB_NONE;
};

} // namespace zentu::test
