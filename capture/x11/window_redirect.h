#pragma once

// A top-level window redirected for one capture, on a screen where nobody keeps window contents
// (no compositing manager, no redirect of this process's own). Redirected, the server keeps the
// window's whole content in a pixmap of its own; the parts that were covered or off screen are
// then exposed, and the client paints them there. The redirect ends with this object, on every
// path, so the screen is left as it was.
//
//   Result<std::unique_ptr<WindowRedirect>> redirect = WindowRedirect::start(connection, frame,
//                                                                            hidden);
//   redirect->awaitRepaint(std::chrono::seconds(1));

#include "capture/common/rect.h"
#include "capture/result.h"
#include "capture/x11/connection.h"
#include "capture/x11/stream/damage_watch.h"

#include <chrono>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Owns one automatic redirect of a top-level window; undone on destruction.
class WindowRedirect {
  public:
    // Redirects `topLevel` (a child of the root, outer rectangle `bounds` in root coordinates,
    // border `borderWidth`), watching for its repaint of `hidden` (root coordinates: the parts
    // that were covered or off screen). One round trip.
    static Result<std::unique_ptr<WindowRedirect>> start(const Connection& connection,
                                                         xcb_window_t topLevel, const Rect& bounds,
                                                         std::int64_t borderWidth,
                                                         std::vector<Rect> hidden);
    WindowRedirect(const WindowRedirect&) = delete;
    WindowRedirect& operator=(const WindowRedirect&) = delete;
    ~WindowRedirect();

    // Waits until the client has drawn over every hidden part and then drawn nothing for a
    // short spell; done then, or an error when the hidden parts were not all drawn in `patience`
    // (the pixmap would show what covered them).
    Status awaitRepaint(std::chrono::milliseconds patience);

  private:
    WindowRedirect(const Connection& connection, xcb_window_t topLevel,
                   std::unique_ptr<DamageWatch> damage, Rect origin, std::vector<Rect> hidden);

    // Takes in the damage events queued so far; true when one arrived.
    bool takeDamage();

    const Connection& connection_;
    xcb_window_t topLevel_;
    std::unique_ptr<DamageWatch> damage_;
    // The window's drawable origin in root coordinates (inside its border).
    Rect origin_;
    std::vector<Rect> unpainted_;
};

} // namespace zentu::x11
