#pragma once

// Wheel scrolling through wlroots' virtual pointer protocol: a pointer device of this client's
// own that moves to a point of the layout and turns its wheel there.

#include "capture/common/rect.h"
#include "capture/common/wheel_steps.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <cstdint>
#include <memory>

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace zentu::wayland {

// What a client receives as the continuous axis value of one wheel step: wlroots passes on what
// libinput reports for a real wheel click, 15 (degrees of rotation).
inline constexpr double axisValuePerStep = axisValuePerWheelClick;

// One virtual pointer, kept for the life of the connection.
class VirtualPointer {
  public:
    // Creates the device and waits one round trip: the compositor drops events that reach a
    // virtual pointer before it has set the device up.
    static Result<std::unique_ptr<VirtualPointer>> create(const Connection& connection,
                                                          zwlr_virtual_pointer_manager_v1* manager);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Moves to the layout point (x, y) and turns the wheel, one frame per step; returns once the
    // compositor has taken every event (a round trip). `layout` is the box every output lies in.
    // On the horizontal axis later content lies to the right, as below on the vertical one.
    Status scroll(const Rect& layout, double x, double y, std::int32_t amount,
                  WheelAxis axis = WheelAxis::vertical);
    // Only moves to the layout point, and returns once the compositor has taken the motion.
    Status moveTo(const Rect& layout, double x, double y);

  private:
    void sendMotion(const Rect& layout, double x, double y);

    VirtualPointer(const Connection& connection, zwlr_virtual_pointer_v1* pointer)
        : connection_(connection), pointer_(pointer) {}

    const Connection& connection_;
    zwlr_virtual_pointer_v1* pointer_;
};

} // namespace zentu::wayland
