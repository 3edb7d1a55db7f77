#pragma once

#include <string>

namespace zentu::test {

// Splits screen 0 of an Xvfb into two RandR monitors side by side, "zentu-left" and
// "zentu-right", each half the width. The left one takes over Xvfb's output (named "screen"),
// so the screen's own monitor gives way and exactly these two are listed. Uses `xrandr
// --setmonitor`; gives an empty text on success, else what went wrong.
std::string splitScreenIntoTwoMonitors(const std::string& display, int screenWidth,
                                       int screenHeight);

} // namespace zentu::test
