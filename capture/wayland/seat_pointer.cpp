/*
 * Finds out whether the seat has a pointer and, if it had none, pauses so that other clients can
 * bind a new one; the question must be asked before this program creates its own pointer device,
 * which would change the answer.
 */
#include "capture/wayland/seat_pointer.h"

#include "capture/wayland/protocol_versions.h"

#include <chrono>
#include <thread>
#include <wayland-client.h>

namespace zentu::wayland {

namespace {

// How long clients get to bind a pointer that the seat has just gained.
constexpr std::chrono::milliseconds newSeatPointerSettle{250};

} // namespace

Result<bool> seatHasPointer(const Connection& connection) {
    wl_seat* seat = static_cast<wl_seat*>(connection.bind(wl_seat_interface, seatVersion));
    if (!seat) {
        return false;
    }
    std::uint32_t capabilities = 0;
    static const wl_seat_listener listener = {
        .capabilities = [](void* data, wl_seat*,
                           std::uint32_t caps) { *static_cast<std::uint32_t*>(data) = caps; },
        .name = [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(seat, &listener, &capabilities);
    // The seat announces its capabilities on binding, so one round trip brings them. The listener
    // writes to a local variable, hence the seat is destroyed before the function returns, on
    // failure too.
    const Status described = connection.roundtrip();
    wl_seat_destroy(seat);
    if (!described) {
        return described.error();
    }
    return (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
}

void letClientsBindNewPointer(bool seatHadPointer) {
    if (!seatHadPointer) {
        std::this_thread::sleep_for(newSeatPointerSettle);
    }
}

} // namespace zentu::wayland
