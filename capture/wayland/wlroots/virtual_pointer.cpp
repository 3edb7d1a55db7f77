#include "capture/wayland/wlroots/virtual_pointer.h"

#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/seat_pointer.h"
#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

namespace zentu::wayland {

namespace {

// Event time in milliseconds; only differences matter to clients.
std::uint32_t nowMilliseconds() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A layout coordinate as an offset into the box, rounded and kept inside it; 0 for NaN.
std::uint32_t offsetInto(double value, std::int64_t origin, std::int64_t extent) {
    if (std::isnan(value) || extent <= 0) {
        return 0;
    }
    const double offset = std::clamp(std::round(value) - static_cast<double>(origin), 0.0,
                                     static_cast<double>(extent - 1));
    return static_cast<std::uint32_t>(offset);
}

} // namespace

Result<std::unique_ptr<VirtualPointer>>
VirtualPointer::create(const Connection& connection, zwlr_virtual_pointer_manager_v1* manager) {
    const Result<bool> hadPointer = seatHasPointer(connection);
    if (!hadPointer) {
        return hadPointer.error();
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    std::unique_ptr<VirtualPointer> owner(new VirtualPointer(connection, pointer));
    if (Status ready = connection.roundtrip(); !ready) {
        return ready.error();
    }
    letClientsBindNewPointer(*hadPointer);
    return owner;
}

VirtualPointer::~VirtualPointer() {
    zwlr_virtual_pointer_v1_destroy(pointer_);
}

void VirtualPointer::sendMotion(const Rect& layout, double x, double y) {
    // Absolute motion is a fraction of the extent; the compositor maps the extent onto the box
    // that holds every output.
    zwlr_virtual_pointer_v1_motion_absolute(
        pointer_, nowMilliseconds(), offsetInto(x, layout.x, layout.width),
        offsetInto(y, layout.y, layout.height), static_cast<std::uint32_t>(layout.width),
        static_cast<std::uint32_t>(layout.height));
    zwlr_virtual_pointer_v1_frame(pointer_);
}

Status VirtualPointer::moveTo(const Rect& layout, double x, double y) {
    sendMotion(layout, x, y);
    return connection_.roundtrip();
}

Status VirtualPointer::scroll(const Rect& layout, double x, double y, std::int32_t amount,
                              WheelAxis axis) {
    const auto waylandAxis = axis == WheelAxis::horizontal ? WL_POINTER_AXIS_HORIZONTAL_SCROLL
                                                           : WL_POINTER_AXIS_VERTICAL_SCROLL;
    sendMotion(layout, x, y);
    const int steps = wheelStepsFor(amount);
    const int direction = steps < 0 ? -1 : 1;
    for (int step = 0; step < std::abs(steps); ++step) {
        // One frame per step, as a real wheel reports each click.
        zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer_, nowMilliseconds(), waylandAxis,
                                              wl_fixed_from_double(direction * axisValuePerStep),
                                              direction);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }
    // The ok reply means the compositor has taken every event.
    return connection_.roundtrip();
}

} // namespace zentu::wayland
