/*
 * Turns tokens 1 to 5 into a display id and four doubles, all or nothing; tokens after those are
 * ignored.
 */
#include "protocol/display_area_syntax.h"

#include "protocol/number_syntax.h"

namespace zentu {

std::optional<DisplayArea> parseDisplayArea(const std::vector<std::string>& tokens) {
    if (tokens.size() < 6) {
        return std::nullopt;
    }
    const auto displayId = parseUInt32(tokens[1]);
    const auto x = parseDouble(tokens[2]);
    const auto y = parseDouble(tokens[3]);
    const auto w = parseDouble(tokens[4]);
    const auto h = parseDouble(tokens[5]);
    // No range is checked: parseDouble() accepts negative numbers, inf and nan.
    if (!displayId || !x || !y || !w || !h) {
        return std::nullopt;
    }
    return DisplayArea{*displayId, *x, *y, *w, *h};
}

} // namespace zentu
