#pragma once

// Windows redirected for one capture on a screen where nobody kept their contents (no compositing
// manager, no earlier redirect of this process). A redirect gives a window a fresh pixmap and
// exposes the parts that were covered; the server paints them with the window's background, and
// the client draws its content there when it answers the exposure. A window whose background is
// None gets no paint from the server: until its client draws, its pixmap holds what covered it
// (the left-out windows' own pixels). A watch waits for the clients' drawing (the server's own
// background paint does not end the wait, but will do where the client draws nothing) and finds
// the parts nothing at all was painted over, so the repaint can paint them black rather than
// show those pixels.
//
//   RedrawWatch watch(connection, painter.shownParts(shown, kept.unkept(sources)));
//   kept.keep(connection, sources);
//   watch.markRedirected();
//   const std::vector<Rect> unpainted = watch.awaitDrawn(redrawPatience);

#include "capture/common/rect.h"
#include "capture/x11/connection.h"
#include "capture/x11/exclusion_painter.h"

#include <chrono>
#include <cstdint>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

// How long a single capture waits for windows to draw their newly exposed parts: toolkits answer
// an exposure within a frame or two, and a client that is busy or never redraws costs no more.
inline constexpr std::chrono::milliseconds redrawPatience{100};

// Watches windows about to be redirected for drawing over the parts a repaint needs of them.
class RedrawWatch {
  public:
    // Starts watching; call it before the windows are redirected, so no drawing is missed.
    // Sends requests without waiting. Watches nothing where the server lacks DAMAGE: the parts
    // then count as drawn.
    RedrawWatch(const Connection& connection, std::vector<ShownPart> parts);
    RedrawWatch(const RedrawWatch&) = delete;
    RedrawWatch& operator=(const RedrawWatch&) = delete;
    ~RedrawWatch();

    // Call it once the redirects are sent: drawing the server reports before it comes to this
    // request is its own paint of the windows' backgrounds while it redirected them.
    void markRedirected();

    // Waits until the clients' drawing has reached every watched part, at most `patience`; the
    // parts (root coordinates) that neither a client nor the server has painted then.
    std::vector<Rect> awaitDrawn(std::chrono::milliseconds patience);

  private:
    // Takes in the damage events queued so far.
    void takeDamage();

    xcb_connection_t* c_;
    std::uint8_t damageEvent_ = 0;
    std::uint16_t marker_ = 0;
    // Where no client has drawn yet, and where nothing was painted at all, for each window.
    std::vector<ShownPart> undrawn_;
    std::vector<std::vector<Rect>> unpainted_;
    std::vector<xcb_damage_damage_t> damages_;
};

} // namespace zentu::x11
