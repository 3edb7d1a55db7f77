#pragma once

#include <string>
#include <vector>

namespace zentu::test {

// Splits screen 0 of an Xvfb into two RandR monitors side by side, "zentu-left" and
// "zentu-right", each half the width. The left one takes over Xvfb's output (named "screen"),
// so the screen's own monitor gives way and exactly these two are listed. Uses `xrandr
// --setmonitor`; gives an empty text on success, else what went wrong.
std::string splitScreenIntoTwoMonitors(const std::string& display, int screenWidth,
                                       int screenHeight);

// One output of the X server and where it goes: its name, its mode's size and its place.
struct OutputPlacement {
    std::string name;
    int width = 0, height = 0, x = 0, y = 0;
};

// Connects each output at a mode of its size, taken from the server's modes (xrandr --addmode,
// then --output --mode --pos), the first as the primary one; RandR then lists one monitor per
// output, named after it. Gives an empty text on success, else what went wrong.
std::string placeOutputs(const std::string& display, const std::vector<OutputPlacement>& outputs);

} // namespace zentu::test
