/*
 * Maps directions to their words and back; matching is exact and case-sensitive, so "Down" or an
 * empty word gives no direction.
 */
#include "scrolling/scroll_direction.h"

namespace zentu {

std::optional<ScrollDirection> parseScrollDirection(std::string_view word) {
    if (word == "down") {
        return ScrollDirection::down;
    }
    if (word == "right") {
        return ScrollDirection::right;
    }
    return std::nullopt;
}

std::string_view directionWord(ScrollDirection direction) {
    return direction == ScrollDirection::right ? "right" : "down";
}

} // namespace zentu
