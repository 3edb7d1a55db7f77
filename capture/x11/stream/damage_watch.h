#pragma once

// XDamage on a root window: the server reports every rectangle drawn on the screen, so a stream
// grabs only when something changed in its rectangle and an idle screen costs nothing.

#include "capture/common/rect.h"
#include "capture/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Owns one damage object; destroys it on destruction unless the connection is gone.
class DamageWatch {
  public:
    // A damage object on `drawable` reporting raw rectangles; one round trip. An error when the
    // server lacks the DAMAGE extension or refuses the object.
    static Result<std::unique_ptr<DamageWatch>> create(xcb_connection_t* connection,
                                                       xcb_drawable_t drawable);

    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;
    ~DamageWatch();

    // The rectangle (drawable coordinates) a damage event reports; none for any other event.
    std::optional<Rect> damagedArea(const xcb_generic_event_t& event) const;

    // Empties the region the server accumulates for the object, so it never grows while the
    // stream runs. No round trip.
    void forgetReported() const;

  private:
    DamageWatch(xcb_connection_t* connection, xcb_damage_damage_t damage, std::uint8_t firstEvent)
        : connection_(connection), damage_(damage), firstEvent_(firstEvent) {}

    xcb_connection_t* connection_;
    xcb_damage_damage_t damage_;
    std::uint8_t firstEvent_;
};

} // namespace zentu::x11
