#pragma once

// The "<display> <x> <y> <w> <h>" arguments that commands naming a rectangle of a display share.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

struct DisplayArea {
    std::uint32_t displayId = 0;
    double x = 0, y = 0, w = 0, h = 0;
};

// The display and rectangle in tokens 1 to 5 (token 0 is the command word), or none when one of
// them is missing or does not parse.
std::optional<DisplayArea> parseDisplayArea(const std::vector<std::string>& tokens);

} // namespace zentu
