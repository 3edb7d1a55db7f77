#pragma once

// Which way a scrolling capture moves through the content.

#include <optional>
#include <string_view>

namespace zentu {

// Down: later content comes from below (the vertical wheel). Right: later content comes from the
// right (the horizontal wheel), for wide pages such as spreadsheets, boards and timelines.
enum class ScrollDirection { down, right };

// "down" or "right"; none for any other word.
std::optional<ScrollDirection> parseScrollDirection(std::string_view word);

// The word parseScrollDirection takes for the direction.
std::string_view directionWord(ScrollDirection direction);

} // namespace zentu
