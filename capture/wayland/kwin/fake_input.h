#pragma once

// Wheel scrolling through KWin's fake input protocol: the pointer moves to a point of the layout
// and turns the wheel there. KWin passes each axis request on to clients as one smooth axis
// event, with no axis source and no discrete step.

#include "capture/common/wheel_steps.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <memory>

struct org_kde_kwin_fake_input;

namespace zentu::kwin {

// One fake input device, kept for the life of the connection (the protocol has no destructor
// before version 5; the device goes with the connection).
class FakeInput {
  public:
    // Binds the global and authenticates, then waits one round trip, and on a seat that had no
    // pointer before, a moment more for clients to bind the one it gains; fails when KWin does not
    // offer the global to this program.
    static Result<std::unique_ptr<FakeInput>> create(const wayland::Connection& connection);
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    // Moves the pointer to the layout point (x, y) and turns the wheel `steps` clicks (positive:
    // down), one axis request a click of the smooth value applications take for one notch (no
    // discrete step can go with it); returns once KWin has taken every request. On the horizontal
    // axis positive steps go right.
    Status scroll(double x, double y, int steps, WheelAxis axis = WheelAxis::vertical);

  private:
    FakeInput(const wayland::Connection& connection, org_kde_kwin_fake_input* device)
        : connection_(connection), device_(device) {}

    const wayland::Connection& connection_;
    struct DeviceRelease {
        void operator()(org_kde_kwin_fake_input* device) const;
    };

    std::unique_ptr<org_kde_kwin_fake_input, DeviceRelease> device_;
};

} // namespace zentu::kwin
