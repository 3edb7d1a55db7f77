#pragma once

// Synthetic scrolling through XTEST: the pointer moves to a point, the wheel turns, the pointer
// moves back.

#include "capture/common/wheel_steps.h"
#include "capture/platform.h"
#include "capture/x11/connection.h"

#include <cstdint>
#include <optional>

namespace zentu::x11 {

// X core buttons 4 and 5 are the wheel turned up (content moves down) and down.
inline constexpr std::uint8_t wheelUpButton = 4;
inline constexpr std::uint8_t wheelDownButton = 5;
// Buttons 6 and 7 are the horizontal wheel turned left (content moves right) and right.
inline constexpr std::uint8_t wheelLeftButton = 6;
inline constexpr std::uint8_t wheelRightButton = 7;

// The wheel turns an amount makes: a negative amount scrolls the view down towards later content
// (button 5), a positive one up (button 4); round(|amount| / 120) clicks, at least 1 for any
// amount but 0, at most maxWheelClicks (wheelClickCount). On the horizontal axis a negative amount
// scrolls towards content to the right (button 7), a positive one left (button 6).
struct WheelClicks {
    std::uint8_t button = wheelDownButton;
    int count = 0;
    bool operator==(const WheelClicks&) const = default;
};
WheelClicks wheelClicksFor(std::int32_t amount, WheelAxis axis = WheelAxis::vertical);

// A root coordinate: rounded to the nearest pixel and clamped to what an X request carries; 0 for
// a value that is not a number.
std::int16_t rootCoordinate(double value);

// Moves the pointer to (x, y) on the default screen's root, turns the wheel, and moves the pointer
// back to where it was, all in one burst of requests. Done once the server has taken them; without
// XTEST, or when the connection is lost, why not.
Status injectScroll(const Connection& connection, double x, double y, std::int32_t amount,
                    WheelAxis axis = WheelAxis::vertical);

// Moves the pointer to (x, y) on the default screen's root and leaves it there.
Status movePointer(const Connection& connection, double x, double y);

// Where the pointer is on the default screen's root; none when it is on another screen or the
// query fails.
std::optional<PointerPosition> queryPointer(const Connection& connection);

} // namespace zentu::x11
