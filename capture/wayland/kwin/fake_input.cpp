#include "capture/wayland/kwin/fake_input.h"

#include "capture/common/wheel_steps.h"
#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/seat_pointer.h"
#include "capture/wayland/wayland_error.h"

#include <cmath>
#include <cstdlib>
#include <kde-fake-input-client-protocol.h>
#include <wayland-client.h>

namespace zentu::kwin {

namespace {

// Absolute motion came with version 3.
constexpr std::uint32_t absoluteMotionVersion = 3;

} // namespace

void FakeInput::DeviceRelease::operator()(org_kde_kwin_fake_input* device) const {
    org_kde_kwin_fake_input_destroy(device);
}

Result<std::unique_ptr<FakeInput>> FakeInput::create(const wayland::Connection& connection) {
    // Asked before the bind, because binding itself gives the seat a pointer and would hide
    // whether it had one.
    const Result<bool> hadPointer = wayland::seatHasPointer(connection);
    if (!hadPointer) {
        return hadPointer.error();
    }
    std::uint32_t version = 0;
    auto* device = static_cast<org_kde_kwin_fake_input*>(connection.bind(
        org_kde_kwin_fake_input_interface, wayland::kwinFakeInputVersion, &version));
    if (!device) {
        return wayland::waylandError(std::string("cannot inject input: KWin does not offer ") +
                                     fakeInputGlobal + " to this program");
    }
    // From here the owner destroys the device on every early return.
    std::unique_ptr<FakeInput> owner(new FakeInput(connection, device));
    if (version < absoluteMotionVersion) {
        return wayland::waylandError(std::string("cannot inject input: KWin's ") + fakeInputGlobal +
                                     " is version " + std::to_string(version) +
                                     ", absolute motion needs 3");
    }
    // KWin lets an authorised program through without asking the user.
    org_kde_kwin_fake_input_authenticate(device, "zentu-capture",
                                         "scroll the content the host captures");
    if (Status ready = connection.roundtrip(); !ready) {
        return ready.error();
    }
    // KWin adds a pointer to the seat for the device as soon as the global is bound.
    wayland::letClientsBindNewPointer(*hadPointer);
    return owner;
}

Status FakeInput::scroll(double x, double y, int steps, WheelAxis axis) {
    const std::uint32_t waylandAxis = axis == WheelAxis::horizontal
                                          ? WL_POINTER_AXIS_HORIZONTAL_SCROLL
                                          : WL_POINTER_AXIS_VERTICAL_SCROLL;
    org_kde_kwin_fake_input_pointer_motion_absolute(device_.get(), wl_fixed_from_double(x),
                                                    wl_fixed_from_double(y));
    const double value = steps < 0 ? -smoothAxisValuePerWheelClick : smoothAxisValuePerWheelClick;
    for (int click = 0; click < std::abs(steps); ++click) {
        org_kde_kwin_fake_input_axis(device_.get(), waylandAxis, wl_fixed_from_double(value));
    }
    // The ok reply means KWin has taken every request.
    return connection_.roundtrip();
}

} // namespace zentu::kwin
