#pragma once

// Wheel scrolling through wlroots' virtual pointer protocol: a pointer device of this client's
// own that moves to a point of the layout and turns its wheel there.

#include "capture/common/wheel_steps.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <cstdint>
#include <memory>

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace zentu::wayland {

// The box every output of the layout lies in, in layout pixels.
struct LayoutBox {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// What a client receives as the continuous axis value of one wheel step: wlroots passes on what
// libinput reports for a real wheel click, 15 (degrees of rotation).
inline constexpr double axisValuePerStep = 15.0;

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
    // compositor has taken every event (a round trip).
    Status scroll(const LayoutBox& layout, double x, double y, std::int32_t amount);

  private:
    VirtualPointer(const Connection& connection, zwlr_virtual_pointer_v1* pointer)
        : connection_(connection), pointer_(pointer) {}

    const Connection& connection_;
    zwlr_virtual_pointer_v1* pointer_;
};

} // namespace zentu::wayland
