#include "capture/x11/scroll_injection.h"

#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <xcb/xtest.h>

namespace zentu::x11 {

WheelClicks wheelClicksFor(std::int32_t amount, WheelAxis axis) {
    WheelClicks clicks;
    if (axis == WheelAxis::horizontal) {
        clicks.button = amount < 0 ? wheelRightButton : wheelLeftButton;
    } else {
        clicks.button = amount < 0 ? wheelDownButton : wheelUpButton;
    }
    clicks.count = wheelClickCount(amount);
    return clicks;
}

std::int16_t rootCoordinate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double clamped =
        std::clamp(std::round(value), double{std::numeric_limits<std::int16_t>::min()},
                   double{std::numeric_limits<std::int16_t>::max()});
    return static_cast<std::int16_t>(clamped);
}

namespace {

Error noXtest() {
    return x11Error("input was not delivered: the X server has no XTEST extension");
}

// A round trip, not just a flush: afterwards the server has taken every request sent before, and
// a client that disconnects right after cannot lose the last ones in its socket buffer.
Status roundTrip(const Connection& connection) {
    xcb_connection_t* c = connection.get();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return connection.alive();
}

} // namespace

Status injectScroll(const Connection& connection, double x, double y, std::int32_t amount,
                    WheelAxis axis) {
    if (!connection.extensions().xtest) {
        return noXtest();
    }
    xcb_connection_t* c = connection.get();
    const xcb_window_t root =
        connection.screens()[static_cast<std::size_t>(connection.defaultScreen())]->root;
    // Where the pointer is now, so the user finds it where it was: the host scrolls a region the
    // user is not necessarily pointing at.
    auto pointer = replyOrNull(c, xcb_query_pointer_reply, xcb_query_pointer(c, root));

    // Absolute motion on the given root; time 0 means "now".
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, rootCoordinate(x),
                        rootCoordinate(y), 0);
    const WheelClicks clicks = wheelClicksFor(amount, axis);
    for (int click = 0; click < clicks.count; ++click) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, clicks.button, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, clicks.button, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
    }
    // The server handles the events in order, so the clicks reach the window under (x, y) before
    // the pointer leaves it.
    if (pointer) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, pointer->root,
                            pointer->root_x, pointer->root_y, 0);
    }
    return roundTrip(connection);
}

Status movePointer(const Connection& connection, double x, double y) {
    if (!connection.extensions().xtest) {
        return noXtest();
    }
    xcb_connection_t* c = connection.get();
    const xcb_window_t root =
        connection.screens()[static_cast<std::size_t>(connection.defaultScreen())]->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, rootCoordinate(x),
                        rootCoordinate(y), 0);
    return roundTrip(connection);
}

std::optional<PointerPosition> queryPointer(const Connection& connection) {
    xcb_connection_t* c = connection.get();
    const int screen = connection.defaultScreen();
    const xcb_window_t root = connection.screens()[static_cast<std::size_t>(screen)]->root;
    auto pointer = replyOrNull(c, xcb_query_pointer_reply, xcb_query_pointer(c, root));
    // same_screen is false when the pointer is on another screen: its root coordinates are then
    // meaningless for this one.
    if (!pointer || !pointer->same_screen) {
        return std::nullopt;
    }
    return PointerPosition{screen, pointer->root_x, pointer->root_y};
}

} // namespace zentu::x11
