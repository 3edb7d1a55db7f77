#pragma once

// How far a scroll amount turns the wheel, the same on every platform.

#include <cstdint>

namespace zentu {

// Which wheel turns: the usual one, or the horizontal one (a tilt wheel, a touchpad's sideways
// swipe), whose later content lies to the right.
enum class WheelAxis { vertical, horizontal };

// One wheel notch is 120 units, the convention of every toolkit's smooth-scroll arithmetic.
inline constexpr std::int64_t unitsPerWheelClick = 120;
// What libinput reports as the smooth axis value of one click of a real wheel (degrees of
// rotation), and what compositors pass on to their clients with it.
inline constexpr double axisValuePerWheelClick = 15.0;
// What applications take for one notch when an axis event carries a smooth value alone, with no
// discrete step (as KWin's fake input sends it): Qt, GTK, Chromium and Firefox read such a value
// as tenths of a notch, so a real click's 15 scrolls them one and a half notches
// (bench/kde/wheel_per_click.sh measures it).
inline constexpr double smoothAxisValuePerWheelClick = 10.0;
// No amount turns the wheel more often than this, so a huge amount cannot flood the display
// server.
inline constexpr int maxWheelClicks = 100;

// The clicks an amount turns, whatever the direction: round(|amount| / 120), at least 1 for any
// amount but 0, at most maxWheelClicks.
int wheelClickCount(std::int32_t amount);

// The same clicks with their direction: a negative amount scrolls the view towards later content
// (the wheel turned down), which is a positive number of steps here.
int wheelStepsFor(std::int32_t amount);

} // namespace zentu
